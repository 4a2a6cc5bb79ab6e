// The page half of the Document Info collectors (document_info.cpp): each reads a whole view of
// one document in one call. A collector that fails part way answers what it read so far and the
// error.
zelvane.define((shared) => {
    "use strict";
    const { hasMember, callMember, setMember, messageOf, working } = shared;

    // Reads a member by name, as automation callers do, where its interface defines it: names in
    // the page's markup cannot stand for it. Fails when the object has no such member, when it
    // reads as undefined or null, or when reading it throws; "" is a value. `label` is the
    // member's name in the message.
    function member(object, name, label) {
        if (object === undefined || object === null) {
            throw new Error("'" + label + "' is null or not an object");
        }
        if (!hasMember(object, name)) {
            throw new Error("Object doesn't support property or method '" + label + "'");
        }
        const value = shared.member(object, name);
        if (value === undefined) throw new Error("'" + label + "' is undefined");
        if (value === null) throw new Error("'" + label + "' is null");
        return value;
    }

    // A value joined into text; an object that cannot be turned into text fails.
    function text(value) {
        return typeof value === "string" ? value : String(value);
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

    const collectors = {
        // Writes the markup ({markup}) into our blank copy for the Plain Text view, which is in
        // design mode, ends design mode and closes the copy, in one call. Closing makes the
        // engine lay the copy out; design mode ended after it (or between two calls, when the
        // engine lays out what was written) made it style and lay out the whole copy again:
        // 3.2 s in place of 2.4 s for an 8.8 MB page. The markup cannot stand for these
        // members: they are found where the document's interface defines them.
        writeCopy(args) {
            callMember(document, "write", String(args.markup));
            setMember(document, "designMode", "off");
            callMember(document, "close");
            return null;
        },
        // The live document's markup: its nodes in order, as the engine serializes them.
        source() {
            let markup = "";
            for (const node of member(document, "childNodes", "childNodes")) {
                working(true);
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
        // has none of its own. The body of an XHTML document is one too, whatever the case of
        // its tag.
        links() {
            return itemsUntilError((items) => {
                const body = member(document, "body", "body");
                const tag = text(member(body, "tagName", "tagName"));
                if (tag === "BODY" || body instanceof HTMLBodyElement) {
                    const links = member(document, "links", "links");
                    const count = member(links, "length", "length");
                    for (let k = 0; k < count; k++) {
                        working();
                        items.push(text(member(callMember(links, "item", k), "href", "href")));
                    }
                }
            });
        },
        images() {
            return itemsUntilError((items) => {
                const images = member(document, "images", "Images");
                const count = member(images, "length", "Length");
                for (let i = 0; i < count; i++) {
                    working();
                    items.push(text(member(callMember(images, "item", i), "src", "Src")));
                }
            });
        },
        // What the page chose among for one picture of the Images view ({index, src}: its place
        // in the document's images and the address listed there): the address it shows, the
        // candidates of its srcset and of its <picture>'s sources, and the background pictures
        // its style gives it. Fails when that picture is no longer there.
        pictureDetails(args) {
            const images = member(document, "images", "Images");
            const count = member(images, "length", "Length");
            const image = args.index < count ? callMember(images, "item", args.index) : null;
            if (image === null || text(member(image, "src", "Src")) !== args.src) {
                throw new Error("The page no longer holds this picture: refresh the view");
            }
            const details = {
                current: text(member(image, "currentSrc", "currentSrc")),
                srcset: candidates(member(image, "srcset", "srcset")),
                sources: [],
                backgrounds: backgroundsOf(image),
            };
            const parent = member(image, "parentElement", "parentElement");
            if (parent instanceof HTMLPictureElement) {
                for (const child of member(parent, "children", "children")) {
                    if (child === image) break;
                    if (!(child instanceof HTMLSourceElement)) continue;
                    details.sources.push({
                        media: text(member(child, "media", "media")),
                        type: text(member(child, "type", "type")),
                        srcset: candidates(member(child, "srcset", "srcset")),
                    });
                }
            }
            return details;
        },
        // One line per control of every form. A control that fails ends the whole listing
        // before its line ("stopped"); an error outside the controls is the caller's.
        fields() {
            const lines = [];
            try {
                const all = callMember(document, "getElementsByTagName", "FORM");
                if (member(all, "length", "length") === 0) return { lines };
                const forms = member(document, "forms", "forms");
                const count = member(forms, "length", "Length");
                for (let f = 0; f < count; f++) {
                    const form = member(forms, String(f), "Item");
                    const controls = member(form, "length", "Length");
                    for (let i = 0; i < controls; i++) {
                        working();
                        try {
                            const control = member(member(form, "elements", "elements"), String(i), "Item");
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
                    // Read by name on purpose: the document model answers it so, control and all.
                    const raw = form.name;
                    const isObject = raw !== null && (typeof raw === "object" || typeof raw === "function");
                    const entry = {
                        name: isObject ? { name: wrapName(member(raw, "name", "Name")) } : wrapName(raw),
                        controls: [],
                    };
                    forms.push(entry);
                    const controls = member(form, "length", "Length");
                    for (let i = 0; i < controls; i++) {
                        working();
                        const node = { children: [] };
                        entry.controls.push(node);
                        try {
                            const control = member(member(form, "elements", "elements"), String(i), "Item");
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

    // The candidates of a srcset attribute, each its absolute address and its descriptors ("2x",
    // "800w"; "" for none), read as the engine reads them: an address is a run of characters
    // other than white space, commas ending it belong to no one, and its descriptors run to the
    // next comma outside parentheses.
    function candidates(srcset) {
        const found = [];
        const space = /[ \t\n\f\r]/;
        let at = 0;
        while (at < srcset.length) {
            while (at < srcset.length && (space.test(srcset[at]) || srcset[at] === ",")) at++;
            if (at >= srcset.length) break;
            let end = at;
            while (end < srcset.length && !space.test(srcset[end])) end++;
            let address = srcset.slice(at, end);
            at = end;
            let descriptors = "";
            if (address.endsWith(",")) {
                address = address.replace(/,+$/, "");
            } else {
                let depth = 0;
                while (at < srcset.length && (srcset[at] !== "," || depth > 0)) {
                    if (srcset[at] === "(") depth++;
                    else if (srcset[at] === ")" && depth > 0) depth--;
                    descriptors += srcset[at++];
                }
            }
            found.push({ url: absolute(address), descriptors: descriptors.trim() });
        }
        return found;
    }

    function absolute(address) {
        try {
            return new URL(address, document.baseURI).href;
        } catch {
            return address;
        }
    }

    // The addresses of the pictures that the element's computed style paints behind it.
    function backgroundsOf(element) {
        const value = getComputedStyle(element).backgroundImage;
        const found = [];
        const url = /url\(\s*(?:"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'|([^)\s]*))\s*\)/g;
        for (let match = url.exec(value); match !== null; match = url.exec(value)) {
            const address = match[1] ?? match[2] ?? match[3];
            found.push(absolute(address.replace(/\\(.)/g, "$1")));
        }
        return found;
    }

    // A form's name as it travels: text as text; null for a missing one.
    function wrapName(value) {
        return value === undefined || value === null ? null : text(value);
    }

    return { now: collectors };
});
