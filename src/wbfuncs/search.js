// The page half of search and highlight (search.cpp): marks every occurrence of a text in the
// document, and takes the marks away again.
zelvane.define((shared) => {
    "use strict";
    const { member } = shared;

    // What our searches did to the document, in order: text nodes split, elements split in two,
    // spans put around matches. Removing the marks undoes them backwards.
    let markSteps = [];

    // Elements whose text is not the page's running text, or that a span cannot go into.
    const unsearched = new Set(["script", "style", "noscript", "template", "textarea", "select",
        "option", "optgroup", "iframe", "object", "embed", "canvas", "video", "audio"]);
    const htmlNamespace = "http://www.w3.org/1999/xhtml";

    // Lower case, one code unit for one, so that positions stay those of the text.
    function lowerUnits(text) {
        const lower = text.toLowerCase();
        if (lower.length === text.length) return lower;
        let units = "";
        for (const c of text) {
            const l = c.toLowerCase();
            units += l.length === c.length ? l : c;
        }
        return units;
    }

    function isSpace(c) {
        return c === " " || c === "\n" || c === "\t" || c === "\r" || c === "\f";
    }

    // The body's text as it is rendered, in lower case: white space runs as one space, a line
    // break between blocks and at <br>, hidden elements left out. Each unit knows its text node
    // and the offsets it stands for.
    function renderedText(body) {
        const layouts = new Map();
        // {hidden} or {block}: the block the element's text runs in.
        function layoutOf(element) {
            if (element === body) return { block: body };
            let known = layouts.get(element);
            if (known !== undefined) return known;
            const parent = element.parentElement === null ? { hidden: true }
                : layoutOf(element.parentElement);
            if (parent.hidden || element.namespaceURI !== htmlNamespace ||
                unsearched.has(element.localName)) {
                known = { hidden: true };
            } else {
                const display = getComputedStyle(element).display;
                if (display === "none") known = { hidden: true };
                else if (display.startsWith("inline") || display === "contents") known = parent;
                else known = { block: element };
            }
            layouts.set(element, known);
            return known;
        }
        const units = [];
        const nodes = [];
        const unitNode = [];
        const unitStart = [];
        const unitEnd = [];
        let lastBlock = null;
        let breakPending = false;
        let afterSpace = true;
        function lineBreak() {
            if (units.length > 0 && units[units.length - 1] !== "\n") {
                units.push("\n");
                unitNode.push(-1);
                unitStart.push(0);
                unitEnd.push(0);
            }
            afterSpace = true;
        }
        let node = body.firstChild;
        while (node !== null) {
            let descend = false;
            if (node.nodeType === Node.TEXT_NODE) {
                const layout = layoutOf(node.parentElement);
                if (!layout.hidden && node.data.length > 0) {
                    if (layout.block !== lastBlock || breakPending) lineBreak();
                    lastBlock = layout.block;
                    breakPending = false;
                    const data = node.data;
                    const lower = lowerUnits(data);
                    const index = nodes.length;
                    nodes.push(node);
                    for (let i = 0; i < data.length; i++) {
                        if (isSpace(data[i])) {
                            if (afterSpace) {
                                const last = unitNode.length - 1;
                                if (last >= 0 && unitNode[last] === index) unitEnd[last] = i + 1;
                                continue;
                            }
                            units.push(" ");
                            afterSpace = true;
                        } else {
                            units.push(lower[i]);
                            afterSpace = false;
                        }
                        unitNode.push(index);
                        unitStart.push(i);
                        unitEnd.push(i + 1);
                    }
                }
            } else if (node.nodeType === Node.ELEMENT_NODE) {
                const layout = layoutOf(node);
                if (!layout.hidden) {
                    if (layout.block === node) breakPending = true;
                    if (node.localName === "br") lineBreak();
                    descend = node.firstChild !== null;
                }
            }
            if (descend) {
                node = node.firstChild;
            } else {
                while (node !== body && node.nextSibling === null) node = node.parentNode;
                node = node === body ? null : node.nextSibling;
            }
        }
        return { text: units.join(""), nodes, unitNode, unitStart, unitEnd };
    }

    // Puts a mark of the given style around the text from (start, startOffset) to (end,
    // endOffset), the elements between them included: an element the match covers only in part
    // is split in two, its matched part going into the mark.
    function mark(style, start, startOffset, end, endOffset) {
        if (endOffset < end.data.length) {
            markSteps.push({ split: end, rest: end.splitText(endOffset) });
        }
        if (startOffset > 0) {
            const rest = start.splitText(startOffset);
            markSteps.push({ split: start, rest });
            if (end === start) end = rest;
            start = rest;
        }
        // Found by hand: every Range made stays live in the document until collected, and each
        // change of the document updates them all.
        let common = start.parentNode;
        while (!common.contains(end)) common = common.parentNode;
        let first = start;
        while (first.parentNode !== common) {
            const parent = first.parentNode;
            if (first.previousSibling !== null) {
                const part = parent.cloneNode(false);
                parent.after(part);
                for (let n = first; n !== null;) {
                    const next = n.nextSibling;
                    part.appendChild(n);
                    n = next;
                }
                markSteps.push({ original: parent, part, after: true });
                first = part;
            } else {
                first = parent;
            }
        }
        let last = end;
        while (last.parentNode !== common) {
            const parent = last.parentNode;
            if (last.nextSibling !== null) {
                const part = parent.cloneNode(false);
                parent.before(part);
                while (parent.firstChild !== last) part.appendChild(parent.firstChild);
                part.appendChild(last);
                markSteps.push({ original: parent, part, after: false });
                last = part;
            } else {
                last = parent;
            }
        }
        const span = document.createElement("span");
        span.setAttribute("style", style);
        common.insertBefore(span, first);
        for (let n = first; ;) {
            const next = n.nextSibling;
            span.appendChild(n);
            if (n === last) break;
            n = next;
        }
        markSteps.push({ span });
        return span;
    }

    // Marks every occurrence of the text (a.text) in the body's rendered text, without regard to
    // case, from the start of the body on, each in a span of the style a.style; the view ends on
    // the last one. Answers how many were marked, or why none could be.
    function highlight(a) {
        // The document's own body, not an element its markup names "body".
        const body = member(document, "body");
        if (body === null) return { noBody: true };
        if (member(body, "localName") !== "body") return { notBody: true };
        let needle = "";
        let afterSpace = false;
        for (const c of lowerUnits(String(a.text))) {
            if (isSpace(c)) {
                if (!afterSpace) needle += " ";
                afterSpace = true;
            } else {
                needle += c;
                afterSpace = false;
            }
        }
        if (needle.length === 0) return { count: 0 };
        const t = renderedText(body);
        const matches = [];
        for (let at = t.text.indexOf(needle); at >= 0;
             at = t.text.indexOf(needle, at + needle.length)) {
            matches.push(at);
        }
        // Backwards, so that the nodes and offsets of the earlier matches stay as they were.
        let lastMark = null;
        for (let k = matches.length - 1; k >= 0; k--) {
            const first = matches[k];
            const last = first + needle.length - 1;
            const span = mark(String(a.style), t.nodes[t.unitNode[first]], t.unitStart[first],
                t.nodes[t.unitNode[last]], t.unitEnd[last]);
            if (lastMark === null) lastMark = span;
        }
        if (lastMark !== null) lastMark.scrollIntoView(true);
        return { count: matches.length };
    }

    // Takes away the marks of our searches and joins what they split: the text nodes and the
    // elements are again as they were before the first search. Answers how many marks went.
    function removeHighlights() {
        let removed = 0;
        for (let i = markSteps.length - 1; i >= 0; i--) {
            const step = markSteps[i];
            if (step.span !== undefined) {
                const span = step.span;
                const parent = span.parentNode;
                if (parent === null) continue;
                while (span.firstChild !== null) parent.insertBefore(span.firstChild, span);
                span.remove();
                removed++;
            } else if (step.part !== undefined) {
                const { original, part } = step;
                if (part.parentNode === null || part.parentNode !== original.parentNode) continue;
                if (step.after) {
                    while (part.firstChild !== null) original.appendChild(part.firstChild);
                } else {
                    while (part.lastChild !== null) original.insertBefore(part.lastChild, original.firstChild);
                }
                part.remove();
            } else if (step.rest.previousSibling === step.split) {
                step.split.appendData(step.rest.data);
                step.rest.remove();
            }
        }
        markSteps = [];
        return removed;
    }

    return { now: { highlight, removeHighlights } };
});
