// The page half of the document model's waits (html_document.cpp).
zelvane.define((shared) => {
    "use strict";
    const { member, callMember } = shared;
    return {
        later: {
            // Answers once the document is complete: parsed, with the resources it names loaded.
            whenComplete() {
                return new Promise((resolve) => {
                    const check = () => {
                        if (member(document, "readyState") !== "complete") return;
                        callMember(document, "removeEventListener", "readystatechange", check);
                        resolve(null);
                    };
                    callMember(document, "addEventListener", "readystatechange", check);
                    check();
                });
            },
        },
    };
});
