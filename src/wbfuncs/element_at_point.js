// The page half of the element inspector (element_at_point.cpp): the element under the pointer.
zelvane.define(() => {
    "use strict";

    // A CSS selector that finds the element in its document: an id where it is unique, else the
    // tag with its place among its siblings of the same tag.
    function selectorOf(element) {
        const steps = [];
        for (let e = element; e !== null && e.nodeType === Node.ELEMENT_NODE; e = e.parentElement) {
            if (e.id && document.querySelectorAll("#" + CSS.escape(e.id)).length === 1) {
                steps.unshift("#" + CSS.escape(e.id));
                break;
            }
            let step = CSS.escape(e.localName);
            const parent = e.parentElement;
            if (parent !== null) {
                let count = 0;
                let index = 0;
                for (const sibling of parent.children) {
                    if (sibling.localName !== e.localName) continue;
                    count++;
                    if (sibling === e) index = count;
                }
                if (count > 1) step += ":nth-of-type(" + index + ")";
            }
            steps.unshift(step);
        }
        return steps.join(" > ");
    }

    function elementAt(a) {
        const element = document.elementFromPoint(a.x, a.y);
        if (element === null) return null;
        const isImage = element.localName === "img";
        const link = isImage ? null : element.closest("a[href], area[href]");
        return {
            tagName: element.tagName,
            id: element.id,
            className: typeof element.className === "string"
                ? element.className : (element.getAttribute("class") || ""),
            innerHTML: element.innerHTML,
            innerText: typeof element.innerText === "string"
                ? element.innerText : element.textContent,
            href: isImage ? element.src : link !== null ? link.href : null,
            selector: selectorOf(element),
        };
    }

    return { now: { elementAt } };
});
