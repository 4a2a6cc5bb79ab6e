// The page half of the document model's waits (html_document.cpp).
zelvane.define(() => {
    "use strict";
    return {
        later: {
            // Answers once the document is complete: parsed, with the resources it names loaded.
            whenComplete() {
                return new Promise((resolve) => {
                    const check = () => {
                        if (document.readyState !== "complete") return;
                        document.removeEventListener("readystatechange", check);
                        resolve(null);
                    };
                    document.addEventListener("readystatechange", check);
                    check();
                });
            },
        },
    };
});
