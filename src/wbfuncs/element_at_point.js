// The page half of the element inspector (element_at_point.cpp): the element under the pointer.
// Its members are read where their interfaces define them: a form's controls named "id" or
// "parentElement" cannot stand for the form's own.
zelvane.define((shared) => {
    "use strict";
    const { member, callMember } = shared;

    // A CSS selector that finds the element in its document: an id where it is unique, else the
    // tag with its place among its siblings of the same tag.
    function selectorOf(element) {
        const steps = [];
        for (let e = element; e !== null && member(e, "nodeType") === Node.ELEMENT_NODE;
             e = member(e, "parentElement")) {
            const id = member(e, "id");
            const localName = member(e, "localName");
            if (id && member(callMember(document, "querySelectorAll", "#" + CSS.escape(id)), "length") === 1) {
                steps.unshift("#" + CSS.escape(id));
                break;
            }
            let step = CSS.escape(localName);
            const parent = member(e, "parentElement");
            if (parent !== null) {
                let count = 0;
                let index = 0;
                for (const sibling of member(parent, "children")) {
                    if (member(sibling, "localName") !== localName) continue;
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
        const element = callMember(document, "elementFromPoint", a.x, a.y);
        if (element === null) return null;
        const isImage = member(element, "localName") === "img";
        const link = isImage ? null : callMember(element, "closest", "a[href], area[href]");
        const className = member(element, "className");
        const innerText = member(element, "innerText");
        return {
            tagName: member(element, "tagName"),
            id: member(element, "id"),
            className: typeof className === "string"
                ? className : (callMember(element, "getAttribute", "class") || ""),
            innerHTML: member(element, "innerHTML"),
            innerText: typeof innerText === "string" ? innerText : member(element, "textContent"),
            href: isImage ? member(element, "src") : link !== null ? member(link, "href") : null,
            selector: selectorOf(element),
        };
    }

    return { now: { elementAt } };
});
