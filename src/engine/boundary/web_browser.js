// The page half of the browser control's own calls (web_browser.cpp).
zelvane.define((shared) => {
    "use strict";
    const { member, callMember } = shared;
    return {
        now: {
            // Keeps Tab inside the page: focuses the first (or last) element that takes the focus.
            focusEdge(a) {
                const candidates = Array.from(callMember(document, "querySelectorAll",
                    "a[href], area[href], button, input, select, textarea, iframe, [tabindex], [contenteditable]"))
                    .filter((e) => !e.disabled && e.tabIndex >= 0 && e.getClientRects().length > 0);
                const target = a.last ? candidates[candidates.length - 1] : candidates[0];
                if (target) target.focus();
                else if (member(document, "body")) member(document, "body").focus();
                return target ? target.tagName : null;
            },
        },
    };
});
