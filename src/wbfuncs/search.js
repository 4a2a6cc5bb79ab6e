// The page half of search and highlight (search.cpp): marks every occurrence of a text in the
// document, and takes the marks away again.
zelvane.define((shared) => {
    "use strict";
    const { member, working } = shared;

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
            working();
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
                        if ((i & 1023) === 1023) working();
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

    // Puts a mark, a copy of the span `model`, around the text from (start, startOffset) to (end,
    // endOffset), the elements between them included: an element the match covers only in part
    // is split in two, its matched part going into the mark.
    function mark(model, start, startOffset, end, endOffset) {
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
        const span = model.cloneNode(false);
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

    // The text searched for as the rendered text holds it: lower case, white space runs as one.
    function needleOf(text) {
        let needle = "";
        let afterSpace = false;
        for (const c of lowerUnits(String(text))) {
            if (isSpace(c)) {
                if (!afterSpace) needle += " ";
                afterSpace = true;
            } else {
                needle += c;
                afterSpace = false;
            }
        }
        return needle;
    }

    // Cuts each text node that holds a match's start or end into pieces at all those points at
    // once, so that every match starts at a piece's start and ends at a piece's end. One cut at
    // a time would copy the rest of a long text node for every match in it. Gives each match as
    // [first piece, last piece].
    function cutAtMatches(t, matches, length) {
        // The offsets at which each text node (by its index) is cut, and then its pieces: the
        // piece i starts at points[i - 1] (0 for the first) and ends at points[i].
        const cuts = new Map();
        function cutAt(index, offset) {
            const offsets = cuts.get(index);
            if (offsets === undefined) cuts.set(index, [offset]);
            else offsets.push(offset);
        }
        for (const first of matches) {
            working();
            const last = first + length - 1;
            cutAt(t.unitNode[first], t.unitStart[first]);
            cutAt(t.unitNode[last], t.unitEnd[last]);
        }
        for (const [index, offsets] of cuts) {
            working();
            const node = t.nodes[index];
            const data = node.data;
            offsets.sort((x, y) => x - y);
            const points = [];
            for (const o of offsets) {
                if (o > 0 && o < data.length && o !== points[points.length - 1]) points.push(o);
            }
            const pieces = [node];
            if (points.length > 0) {
                const rest = document.createDocumentFragment();
                for (let i = 0; i < points.length; i++) {
                    if ((i & 255) === 255) working();
                    const piece = document.createTextNode(
                        data.slice(points[i], i + 1 < points.length ? points[i + 1] : data.length));
                    pieces.push(piece);
                    rest.appendChild(piece);
                }
                node.data = data.slice(0, points[0]);
                node.parentNode.insertBefore(rest, node.nextSibling);
                markSteps.push({ node, pieces });
            }
            cuts.set(index, { points, pieces });
        }
        // The piece a cut node holds from the offset on, or up to it.
        function pieceAt(index, offset, ending) {
            const { points, pieces } = cuts.get(index);
            let low = 0;
            let high = points.length;
            while (low < high) {
                const middle = (low + high) >> 1;
                if (points[middle] < offset) low = middle + 1;
                else high = middle;
            }
            // points[low] is the first cut at or after the offset.
            if (ending) return pieces[low];
            return low < points.length && points[low] === offset ? pieces[low + 1] : pieces[0];
        }
        return matches.map((first) => {
            const last = first + length - 1;
            return [pieceAt(t.unitNode[first], t.unitStart[first], false),
                pieceAt(t.unitNode[last], t.unitEnd[last], true)];
        });
    }

    // The search under way: a new search or the removal of the marks ends it.
    let searchNumber = 0;

    // Marks every occurrence of the text (a.text) in the body's rendered text, without regard to
    // case, from the start of the body on, each in a span of the style a.style; the view ends on
    // the last one; it was sent at a.sentAt (ms since 1970). The marks are made in slices of
    // a.sliceMs between which the page runs (its painting, the browser's other calls, Escape's
    // removal of the marks). Answers how many were
    // marked ({count}), or {stopped: why, count} when a removal of the marks or a new search
    // ended it, when the page held its thread for a.starvedMs between two slices (the browser
    // may have given up on the answer: nothing more is marked), or when it ran near a.boundMs,
    // the browser's own limit; or why none could be.
    function highlight(a) {
        // The document's own body, not an element its markup names "body".
        const body = member(document, "body");
        if (body === null) return { noBody: true };
        if (member(body, "localName") !== "body") return { notBody: true };
        const needle = needleOf(a.text);
        if (needle.length === 0) return { count: 0 };
        const number = ++searchNumber;
        const starvedMs = Number(a.starvedMs) || 1500;
        // The page held its thread so long before the search could start that the browser may
        // have given up on it: nothing is marked.
        if (Date.now() - Number(a.sentAt) > starvedMs) return { stopped: "starved", count: 0 };
        const t = renderedText(body);
        const found = [];
        for (let at = t.text.indexOf(needle); at >= 0;
             at = t.text.indexOf(needle, at + needle.length)) {
            found.push(at);
        }
        const matches = cutAtMatches(t, found, needle.length);
        // Each mark is a copy of one span: the copies share its style attribute as the engine
        // parsed it, so that it styles them as one (a style attribute set on each mark made
        // marking and laying out 50,000 marks a fifth slower).
        const model = document.createElement("span");
        model.setAttribute("style", String(a.style));
        const sliceMs = a.atOnce ? Infinity : Number(a.sliceMs) || 30;
        // The browser waits this long at most; the search ends by itself a little before.
        const boundMs = (Number(a.boundMs) || 60000) * 0.9;
        const searchStarted = performance.now();
        let marked = 0;
        let lastMark = null;
        let k = matches.length - 1;
        let sliceEnded = performance.now();
        // One slice of marks: the answer once the search is over, nothing while marks remain.
        function slice() {
            const started = performance.now();
            if (number !== searchNumber) return { stopped: "ended", count: marked };
            if (started - sliceEnded > starvedMs) return { stopped: "starved", count: marked };
            if (started - searchStarted > boundMs) return { stopped: "time", count: marked };
            // Backwards, so that the nodes of the earlier matches stay as they were.
            for (; k >= 0; k--) {
                if ((k & 63) === 0 && performance.now() - started > sliceMs) break;
                const [first, last] = matches[k];
                // A page that changed its text meanwhile keeps it: its matches are left out.
                if (!first.isConnected || !last.isConnected) continue;
                const span = mark(model, first, 0, last, last.data.length);
                marked++;
                if (lastMark === null) lastMark = span;
            }
            working();
            if (k >= 0) {
                sliceEnded = performance.now();
                return undefined;
            }
            // Laying out the marked page for the view is one long step.
            working(true);
            if (lastMark !== null) lastMark.scrollIntoView(true);
            return { count: marked };
        }
        // Asked to answer at once: one slice without a limit marks everything, bounded by the
        // browser's hang bound.
        if (a.atOnce) return slice();
        return new Promise((resolve) => {
            (function next() {
                const answer = slice();
                if (answer === undefined) setTimeout(next, 0);
                else resolve(answer);
            })();
        });
    }

    // Takes away the marks of our searches and joins what they split: the text nodes and the
    // elements are again as they were before the first search. Answers how many marks went.
    function removeHighlights() {
        searchNumber++;
        let removed = 0;
        for (let i = markSteps.length - 1; i >= 0; i--) {
            working();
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
            } else if (step.pieces !== undefined) {
                joinPieces(step);
            } else if (step.rest.previousSibling === step.split) {
                step.split.appendData(step.rest.data);
                step.rest.remove();
            }
        }
        markSteps = [];
        return removed;
    }

    // Joins a text node cut by cutAtMatches again, in one write: the pieces still next to each
    // other go back into the first one.
    function joinPieces({ node, pieces }) {
        let data = node.data;
        let i = 1;
        for (let before = node; i < pieces.length && pieces[i].previousSibling === before; i++) {
            data += pieces[i].data;
            before = pieces[i];
        }
        node.data = data;
        for (let j = 1; j < i; j++) pieces[j].remove();
    }

    highlight.answersAtOnceWhenAsked = true;
    return { now: { removeHighlights }, later: { highlight } };
});
