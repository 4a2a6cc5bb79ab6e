// The document model's side in the page. Runs only in the browser's private script world, where
// page scripts cannot reach it. The browser calls zelvane.invoke(name, argumentsJson, document,
// releases) and gets one JSON envelope back: {"ok":true,"value":...,"doc":id} or
// {"ok":false,"error":"...","doc":id}, or a promise of one. Objects travel as {"$h": handle,
// "$d": document}; handle 1 is the document, 2 its window.
var zelvane = (() => {
    "use strict";

    const gone = "The object is no longer part of the page";

    // Names this document among all documents: an object kept from another one fails here
    // instead of reaching an object of this one.
    const documentId = (() => {
        const bytes = new Uint32Array(4);
        crypto.getRandomValues(bytes);
        return Array.from(bytes, (b) => b.toString(36)).join("");
    })();

    // Each object handed out gets a handle of its own, so that the browser's release of one
    // never takes away another's.
    const byHandle = new Map();
    let nextHandle = 3;

    function lookup(handle) {
        if (handle === 1) return document;
        if (handle === 2) return window;
        const object = byHandle.get(handle);
        if (object === undefined) throw new Error(gone);
        return object;
    }

    function wrap(value) {
        if (value === undefined || value === null) return null;
        const type = typeof value;
        if (type !== "object" && type !== "function") {
            return type === "number" && !Number.isFinite(value) ? null : value;
        }
        if (value === document) return { $h: 1, $d: documentId };
        if (value === window) return { $h: 2, $d: documentId };
        const handle = nextHandle++;
        byHandle.set(handle, value);
        return { $h: handle, $d: documentId };
    }

    function unwrap(value) {
        if (value !== null && typeof value === "object" && typeof value.$h === "number") {
            if (value.$d !== undefined && value.$d !== documentId) throw new Error(gone);
            return lookup(value.$h);
        }
        return value;
    }

    // The names automation callers use where the standard model says otherwise.
    const aliases = new Map([["parentwindow", "defaultView"]]);

    // The charset written into this document, waiting for the charset refresh: a name the
    // engine decodes, or "" for automatic.
    let writtenCharset = null;

    // Members of our document that the standard model keeps read-only, written by name.
    const documentWriters = new Map([
        ["charset", (value) => {
            const label = String(value).trim();
            // The engine's own decoder refuses a name it does not know (and the unsafe ones
            // that it decodes to nothing).
            writtenCharset = label.toLowerCase() === "_autodetect_all"
                ? "" : new TextDecoder(label).encoding;
        }],
    ]);

    // Members of our document that callers read in the document model's own values.
    const documentReaders = new Map([
        // The engine says "on" and "off"; callers compare with "On" and "Off", as they write.
        ["designmode", () => (document.designMode === "on" ? "On" : "Off")],
    ]);

    // Members are found by name without regard to case, as automation callers expect.
    function memberName(object, name, mustExist) {
        if (name in object) return name;
        const lower = name.toLowerCase();
        const alias = aliases.get(lower);
        if (alias !== undefined && alias in object) return alias;
        for (let p = object; p !== null; p = Object.getPrototypeOf(p)) {
            for (const key of Object.getOwnPropertyNames(p)) {
                if (key.toLowerCase() === lower) return key;
            }
        }
        if (mustExist) throw new Error("Object doesn't support property or method '" + name + "'");
        return name;
    }

    const operations = {
        get(a) {
            const object = lookup(a.h);
            const reader = object === document && documentReaders.get(String(a.m).toLowerCase());
            if (reader) return reader();
            return wrap(object[memberName(object, a.m, true)]);
        },
        put(a) {
            const object = lookup(a.h);
            const writer = object === document && documentWriters.get(String(a.m).toLowerCase());
            if (writer) {
                writer(unwrap(a.v));
                return null;
            }
            object[memberName(object, a.m, false)] = unwrap(a.v);
            return null;
        },
        // The charset written into the document, once: null when none was written.
        takeCharset() {
            const charset = writtenCharset;
            writtenCharset = null;
            return charset;
        },
        invoke(a) {
            const object = lookup(a.h);
            const method = object[memberName(object, a.m, true)];
            if (typeof method !== "function") throw new Error("'" + a.m + "' is not a method");
            return wrap(method.apply(object, (a.args || []).map(unwrap)));
        },
        // How many objects of this document the program holds (for tests and diagnostics).
        held() {
            return byHandle.size;
        },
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
        // Keeps Tab inside the page: focuses the first (or last) element that takes the focus.
        focusEdge(a) {
            const candidates = Array.from(document.querySelectorAll(
                "a[href], area[href], button, input, select, textarea, iframe, [tabindex], [contenteditable]"))
                .filter((e) => !e.disabled && e.tabIndex >= 0 && e.getClientRects().length > 0);
            const target = a.last ? candidates[candidates.length - 1] : candidates[0];
            if (target) target.focus();
            else if (document.body) document.body.focus();
            return target ? target.tagName : null;
        },
    };

    // Reads a member by name, as automation callers do. Fails when the object has no such
    // member, when it reads as undefined or null, or when reading it throws; "" is a value.
    // `label` is the member's name in the message.
    function member(object, name, label) {
        if (object === undefined || object === null) {
            throw new Error("'" + label + "' is null or not an object");
        }
        const key = memberName(object, name, false);
        if (!(key in object)) {
            throw new Error("Object doesn't support property or method '" + label + "'");
        }
        const value = object[key];
        if (value === undefined) throw new Error("'" + label + "' is undefined");
        if (value === null) throw new Error("'" + label + "' is null");
        return value;
    }

    // A value joined into text; an object that cannot be turned into text fails.
    function text(value) {
        return typeof value === "string" ? value : String(value);
    }

    function messageOf(e) {
        return String((e && e.message) || e);
    }

    // What `fill` pushed into the list, and the error that stopped it, if any: the lists keep
    // the items read before a failing one.
    function itemsUntilError(fill) {
        const items = [];
        try {
            fill(items);
        } catch (e) {
            return { items, error: messageOf(e) };
        }
        return { items };
    }

    // The doctype as the document holds it: its public and system identifiers decide how the
    // page is laid out, so they are kept (the plain HTML serializer drops them).
    function doctypeMarkup(doctype) {
        let markup = "<!DOCTYPE " + doctype.name;
        if (doctype.publicId) markup += ' PUBLIC "' + doctype.publicId + '"';
        if (doctype.systemId) {
            markup += (doctype.publicId ? ' "' : ' SYSTEM "') + doctype.systemId + '"';
        }
        return markup + ">";
    }

    // The collectors of the Document Info views: each reads a whole view of one document in one
    // call. A collector that fails part way answers what it read so far and the error.
    const collectors = {
        // The live document's markup: its nodes in order, as the engine serializes them.
        source() {
            let markup = "";
            for (const node of document.childNodes) {
                if (node.nodeType === Node.DOCUMENT_TYPE_NODE) markup += doctypeMarkup(node);
                else if (node.nodeType === Node.ELEMENT_NODE) markup += node.outerHTML;
                else if (node.nodeType === Node.COMMENT_NODE) markup += "<!--" + node.data + "-->";
                else if (node.nodeType === Node.PROCESSING_INSTRUCTION_NODE) {
                    markup += "<?" + node.target + " " + node.data + "?>";
                }
            }
            return markup;
        },
        // The document's own links; a document whose body is not a BODY element (a frameset)
        // has none of its own.
        links() {
            return itemsUntilError((items) => {
                const body = member(document, "body", "body");
                if (text(member(body, "tagName", "tagName")) === "BODY") {
                    const links = member(document, "links", "links");
                    const count = member(links, "length", "length");
                    for (let k = 0; k < count; k++) {
                        items.push(text(member(links.item(k), "href", "href")));
                    }
                }
            });
        },
        images() {
            return itemsUntilError((items) => {
                const images = member(document, "images", "Images");
                const count = member(images, "length", "Length");
                for (let i = 0; i < count; i++) {
                    items.push(text(member(images.item(i), "src", "Src")));
                }
            });
        },
        // One line per control of every form. A control that fails ends the whole listing
        // before its line ("stopped"); an error outside the controls is the caller's.
        fields() {
            const lines = [];
            try {
                if (document.getElementsByTagName("FORM").length === 0) return { lines };
                const forms = member(document, "forms", "forms");
                const count = member(forms, "length", "Length");
                for (let f = 0; f < count; f++) {
                    const form = member(forms, String(f), "Item");
                    const controls = member(form, "length", "Length");
                    for (let i = 0; i < controls; i++) {
                        try {
                            const control = member(form.elements, String(i), "Item");
                            lines.push("Name :" + text(member(control, "name", "Name")) +
                                " ; ID :" + text(member(control, "id", "ID")) +
                                " ; TagName :" + text(member(control, "tagName", "TagName")) +
                                " ; toString :" +
                                text(member(control, "toString", "toString").call(control)) +
                                " ; innerText :" + text(member(control, "innerText", "innerText")) +
                                " ; innerHTML :" + text(member(control, "innerHTML", "innerHTML")));
                        } catch (e) {
                            return { lines, stopped: messageOf(e) };
                        }
                    }
                }
            } catch (e) {
                return { lines, error: messageOf(e) };
            }
            return { lines, complete: true };
        },
        // The forms as a tree. Per control: its node's text once its name and value were read,
        // its type once read, the nodes under it added so far, and the error that ended it.
        // An error at form level ends the walk ("error").
        objects() {
            const forms = [];
            try {
                const list = member(document, "forms", "forms");
                const count = member(list, "length", "Length");
                for (let f = 0; f < count; f++) {
                    const form = member(list, String(f), "Item");
                    // A control named "name" hides the form's own name: the control comes back.
                    const raw = form.name;
                    const isObject = raw !== null && (typeof raw === "object" || typeof raw === "function");
                    const entry = {
                        name: isObject ? { name: wrapName(member(raw, "name", "Name")) } : wrapName(raw),
                        controls: [],
                    };
                    forms.push(entry);
                    const controls = member(form, "length", "Length");
                    for (let i = 0; i < controls; i++) {
                        const node = { children: [] };
                        entry.controls.push(node);
                        try {
                            const control = member(form.elements, String(i), "Item");
                            node.text = text(member(control, "name", "Name")) + " = " +
                                text(member(control, "value", "Value"));
                            const type = text(member(control, "type", "Type"));
                            node.type = type;
                            node.children.push(type);
                            if (type === "text") {
                                node.children.push("MaxLen=" + text(member(control, "maxLength", "maxLength")));
                            } else if (type === "select-one") {
                                const options = member(control, "options", "Options");
                                const length = member(options, "length", "Length");
                                for (let j = 0; j < length; j++) {
                                    const option = member(options, String(j), "Item");
                                    node.children.push(text(member(option, "text", "Text")) + " = <" +
                                        text(member(option, "value", "Value")) + ">");
                                }
                            }
                        } catch (e) {
                            node.error = messageOf(e);
                        }
                    }
                }
            } catch (e) {
                return { forms, error: messageOf(e) };
            }
            return { forms };
        },
    };

    // The element under the pointer and its search marks.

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

    operations.elementAt = (a) => {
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
    };

    // The marks' style: the opening tag reads <span style="background-color: yellow;
    // font-weight: bolder;">.
    const markStyle = "background-color: yellow; font-weight: bolder;";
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

    // Puts a mark around the text from (start, startOffset) to (end, endOffset), the elements
    // between them included: an element the match covers only in part is split in two, its
    // matched part going into the mark.
    function mark(start, startOffset, end, endOffset) {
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
        span.setAttribute("style", markStyle);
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

    // Marks every occurrence of the text in the body's rendered text, without regard to case,
    // from the start of the body on; the view ends on the last one. Answers how many were
    // marked, or why none could be.
    operations.highlight = (a) => {
        const body = document.body;
        if (body === null) return { noBody: true };
        if (body.localName !== "body") return { notBody: true };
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
            const span = mark(t.nodes[t.unitNode[first]], t.unitStart[first],
                t.nodes[t.unitNode[last]], t.unitEnd[last]);
            if (lastMark === null) lastMark = span;
        }
        if (lastMark !== null) lastMark.scrollIntoView(true);
        return { count: matches.length };
    };

    // Takes away the marks of our searches and joins what they split: the text nodes and the
    // elements are again as they were before the first search. Answers how many marks went.
    operations.removeHighlights = () => {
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
    };

    // A form's name as it travels: text as text; null for a missing one.
    function wrapName(value) {
        return value === undefined || value === null ? null : text(value);
    }

    for (const [name, collector] of Object.entries(collectors)) operations[name] = collector;

    // Where this frame's window sits in the page: the index in its parent's frames at each level
    // from the top, [] for the top; null once the frame has left its page.
    function framePath() {
        const path = [];
        for (let w = window; w !== w.top;) {
            const parent = w.parent;
            if (!parent || parent === w) return null;
            const count = parent.length;
            let i = 0;
            while (i < count && parent[i] !== w) i++;
            if (i === count) return null;
            path.push(i);
            w = parent;
        }
        return path.reverse();
    }

    function envelope(ok, payload) {
        return ok ? { ok: true, value: payload, doc: documentId }
            : { ok: false, error: payload, doc: documentId };
    }

    // Runs an operation for the document `doc` (any when absent), after dropping the objects the
    // browser let go of ({d: document, h: [handles]}: only this document's). Gives the
    // envelope, or a promise of it.
    function run(name, argumentsJson, doc, releases) {
        try {
            if (releases && releases.d === documentId) {
                for (const handle of releases.h) byHandle.delete(handle);
            }
            if (doc && doc !== documentId) throw new Error(gone);
            const operation = operations[name];
            if (typeof operation !== "function") throw new Error("Unknown operation " + name);
            const value = operation(JSON.parse(argumentsJson));
            if (value instanceof Promise) {
                return value.then((v) => envelope(true, v), (e) => envelope(false, messageOf(e)));
            }
            return envelope(true, value);
        } catch (e) {
            return envelope(false, messageOf(e));
        }
    }

    return {
        operations,
        invoke(name, argumentsJson, doc, releases) {
            const answer = run(name, argumentsJson, doc, releases);
            return answer instanceof Promise ? answer.then((a) => JSON.stringify(a))
                : JSON.stringify(answer);
        },
        // What a walk of the page's frames learns of this frame's document, with the answer of
        // the operation when one is named (for the document `doc` only, when given).
        frameReport(name, argumentsJson, doc) {
            return JSON.stringify({
                path: framePath(),
                url: document.URL,
                name: window.name,
                html: document instanceof HTMLDocument,
                doc: documentId,
                answer: name ? run(name, argumentsJson, doc) : null,
            });
        },
    };
})();
