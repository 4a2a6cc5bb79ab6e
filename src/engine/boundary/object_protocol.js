// The page library's namespace and the object protocol: the page half of the script channel
// (script_channel.cpp) and of the document model's objects (html_document.cpp). The library runs
// only in the browser's private script world, where page scripts cannot reach it; the files of
// the features add their operations with zelvane.define.
//
// The browser calls zelvane.invoke(name, argumentsJson, document, releases) and gets one JSON
// envelope back: {"ok":true,"value":...,"doc":id} or {"ok":false,"error":"...","doc":id}, or a
// promise of one. Objects travel as {"$h": handle, "$d": document}; handle 1 is the document, 2
// its window. The web process module calls zelvane.frameReport in the document of every frame.
// A var: the namespace is the one global the library leaves in our world.
// eslint-disable-next-line no-var, no-implicit-globals, no-unused-vars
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

    // Called often by a long operation (per item it reads): once it has run a while, says a few
    // times a second that our library is still at work, so that the browser does not take the busy page as hung. A
    // document without the frame reporter (none was injected into it) cannot say it.
    // `now`: before one long step (a megabyte-sized serialization), says it at once.
    let lastWord = 0;
    function working(now = performance.now()) {
        if (now !== true && now - lastWord < 50) return;
        now = performance.now();
        lastWord = now;
        // eslint-disable-next-line no-undef
        if (typeof zelvaneAtWork === "function") zelvaneAtWork();
    }

    function messageOf(e) {
        return String((e && e.message) || e);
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
        ["designmode", () => (member(document, "designMode") === "on" ? "On" : "Off")],
    ]);

    // A page's markup can stand for the members of its document and of its forms: a document
    // answers `document.body` with its <form name=body>, a form answers `form.length` with its
    // <input name=length>. So a member is looked for where its interface defines it first, on
    // the object's prototypes (ours, which no page can reach), and on the object itself only
    // where no interface has it (an index, a window's own attributes). The window's named
    // properties (its frames and named elements) sit among its prototypes: they are passed over.
    const windowNames = Object.getPrototypeOf(Window.prototype);
    const foundOnPrototypes = new Map();

    // The member's descriptor and its key, or null. Names are matched exactly first, then without
    // regard to case, as automation callers expect.
    function findMember(object, name) {
        const first = Object.getPrototypeOf(object);
        let byName = foundOnPrototypes.get(first);
        if (byName === undefined) {
            byName = new Map();
            foundOnPrototypes.set(first, byName);
        }
        let known = byName.get(name);
        if (known === undefined) {
            known = findOnPrototypes(first, name);
            byName.set(name, known);
        }
        if (known !== null) return known;
        const own = Object.getOwnPropertyDescriptor(object, name);
        if (own !== undefined) return { key: name, descriptor: own };
        const lower = name.toLowerCase();
        for (const key of Object.getOwnPropertyNames(object)) {
            if (key.toLowerCase() === lower) {
                return { key, descriptor: Object.getOwnPropertyDescriptor(object, key) };
            }
        }
        return null;
    }

    function findOnPrototypes(first, name) {
        const lower = name.toLowerCase();
        const alias = aliases.get(lower);
        for (const wanted of [name, alias, lower]) {
            if (wanted === undefined) continue;
            for (let p = first; p !== null; p = Object.getPrototypeOf(p)) {
                if (p === windowNames) continue;
                if (wanted !== lower) {
                    const descriptor = Object.getOwnPropertyDescriptor(p, wanted);
                    if (descriptor !== undefined) return { key: wanted, descriptor };
                    continue;
                }
                for (const key of Object.getOwnPropertyNames(p)) {
                    if (key.toLowerCase() === lower) {
                        return { key, descriptor: Object.getOwnPropertyDescriptor(p, key) };
                    }
                }
            }
        }
        return null;
    }

    function missing(name) {
        return new Error("Object doesn't support property or method '" + name + "'");
    }

    // The value of a member as its interface gives it; undefined when the object has none.
    function member(object, name) {
        const found = findMember(object, name);
        if (found === null) return undefined;
        const { descriptor } = found;
        if (descriptor.get !== undefined) return descriptor.get.call(object);
        return "value" in descriptor ? descriptor.value : undefined;
    }

    function hasMember(object, name) {
        return findMember(object, name) !== null;
    }

    // An HTML document for every view: what the engine shows as one (text, pictures and media
    // included), and a document of XHTML, which the engine makes an XML document.
    function isHtml(doc) {
        return doc instanceof HTMLDocument || member(doc, "contentType") === "application/xhtml+xml";
    }

    // Writes a member through its interface's setter; a member no interface defines is written
    // on the object.
    function setMember(object, name, value) {
        const found = findMember(object, name);
        if (found !== null && found.descriptor.set !== undefined) {
            found.descriptor.set.call(object, value);
        } else {
            object[found === null ? name : found.key] = value;
        }
    }

    // Calls a method as its interface defines it.
    function callMember(object, name, ...args) {
        const method = member(object, name);
        if (typeof method !== "function") {
            throw hasMember(object, name) ? new Error("'" + name + "' is not a method") : missing(name);
        }
        return method.apply(object, args);
    }

    // The operations the browser calls by name: those that answer at once, and those that
    // answer later (a promise). Only the first kind can run in a walk of the page's frames,
    // whose answer is made at once for every frame.
    const operations = new Map();
    const waits = new Map();

    function add(table, entries, kind) {
        for (const [name, operation] of Object.entries(entries)) {
            if (typeof operation !== "function") throw new Error("Operation " + name + " is not a function");
            if (operations.has(name) || waits.has(name)) throw new Error("Operation " + name + " is defined twice");
            table.set(name, { operation, kind });
        }
    }

    // The object protocol itself: members of the objects the browser holds.
    add(operations, {
        get(a) {
            const object = lookup(a.h);
            const name = String(a.m);
            const reader = object === document && documentReaders.get(name.toLowerCase());
            if (reader) return reader();
            if (!hasMember(object, name)) throw missing(name);
            return wrap(member(object, name));
        },
        put(a) {
            const object = lookup(a.h);
            const name = String(a.m);
            const writer = object === document && documentWriters.get(name.toLowerCase());
            if (writer) {
                writer(unwrap(a.v));
                return null;
            }
            setMember(object, name, unwrap(a.v));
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
            return wrap(callMember(object, String(a.m), ...(a.args || []).map(unwrap)));
        },
        // How many objects of this document the program holds (for tests and diagnostics).
        held() {
            return byHandle.size;
        },
    }, "now");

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

    // The frames this document holds, in the order of its frames, as their elements give them:
    // a walk lists by these the frames whose documents it cannot read (a sandboxed frame runs no
    // script, ours included). The frames of a sandboxed document (an opaque origin: one served
    // with "Content-Security-Policy: sandbox") are sandboxed as it is.
    function childFrames() {
        const count = member(window, "length");
        if (!count) return [];
        const inSandbox = member(window, "origin") === "null";
        const elements = new Map();
        for (const element of callMember(document, "querySelectorAll", "iframe, frame, object")) {
            const content = member(element, "contentWindow");
            if (content) elements.set(content, element);
        }
        const frames = [];
        for (let i = 0; i < count; i++) {
            const element = elements.get(window[i]);
            if (element === undefined) {
                frames.push({ name: "", url: "", sandboxed: false });
                continue;
            }
            const sandbox = hasMember(element, "sandbox") ? member(element, "sandbox") : null;
            let url = String(member(element, hasMember(element, "src") ? "src" : "data") || "");
            if (url === "" && callMember(element, "hasAttribute", "srcdoc")) url = "about:srcdoc";
            frames.push({
                name: callMember(element, "getAttribute", "name") || "",
                url,
                sandboxed: inSandbox || (callMember(element, "hasAttribute", "sandbox") &&
                    !(sandbox && sandbox.contains("allow-scripts"))),
            });
        }
        return frames;
    }

    function envelope(ok, payload) {
        return ok ? { ok: true, value: payload, doc: documentId }
            : { ok: false, error: payload, doc: documentId };
    }

    // Runs an operation for the document `doc` (any when absent), after dropping the objects the
    // browser let go of ({d: document, h: [handles]}: only this document's). Gives the
    // envelope, or a promise of it when `later` allows an operation that answers later.
    function run(name, argumentsJson, doc, releases, later) {
        lastWord = performance.now();
        try {
            if (releases && releases.d === documentId) {
                for (const handle of releases.h) byHandle.delete(handle);
            }
            if (doc && doc !== documentId) throw new Error(gone);
            const entry = operations.get(name) || waits.get(name);
            if (entry === undefined) throw new Error("Unknown operation " + name);
            // Where no promise can be awaited (every frame at once, or a page that the browser
            // reaches only through the engine's module), an operation that answers later runs
            // only when it can answer at once on request (its `atOnce` argument).
            const atOnce = entry.kind === "later" && !later;
            if (atOnce && entry.operation.answersAtOnceWhenAsked !== true) {
                throw new Error("The operation " + name + " answers later: it cannot run in every frame at once");
            }
            const parsed = JSON.parse(argumentsJson);
            const value = entry.operation(atOnce ? Object.assign({}, parsed, { atOnce: true }) : parsed);
            if (atOnce) {
                if (value instanceof Promise) throw new Error("The operation " + name + " answered with a promise");
                return envelope(true, value);
            }
            if (entry.kind === "later") {
                return Promise.resolve(value).then((v) => envelope(true, v), (e) => envelope(false, messageOf(e)));
            }
            // An answer at once that is a promise would travel as {}: it is refused instead.
            if (value instanceof Promise) throw new Error("The operation " + name + " answered with a promise");
            return envelope(true, value);
        } catch (e) {
            return envelope(false, messageOf(e));
        }
    }

    return {
        // Adds the operations of a feature: `make` gets the library's shared helpers and gives
        // its operations by name. Those in `now` answer at once, those in `later` with a promise.
        define(make) {
            const { now = {}, later = {} } = make({ member, hasMember, callMember, setMember, messageOf, working });
            add(operations, now, "now");
            add(waits, later, "later");
        },
        invoke(name, argumentsJson, doc, releases) {
            const answer = run(name, argumentsJson, doc, releases, true);
            return answer instanceof Promise ? answer.then((a) => JSON.stringify(a))
                : JSON.stringify(answer);
        },
        // As invoke, for the web process module where the engine refuses the browser's own
        // scripts in the document: at once, so only operations that answer at once; `releases`
        // comes as JSON text, "" for none.
        invokeNow(name, argumentsJson, doc, releases) {
            return JSON.stringify(run(name, argumentsJson, doc, releases ? JSON.parse(releases) : null, false));
        },
        // What a walk of the page's frames learns of this frame's document, with the answer of
        // the operation when one is named (for the document `doc` only, when given).
        frameReport(name, argumentsJson, doc) {
            return JSON.stringify({
                path: framePath(),
                url: member(document, "URL"),
                name: member(window, "name"),
                html: isHtml(document),
                doc: documentId,
                frames: childFrames(),
                answer: name ? run(name, argumentsJson, doc, null, false) : null,
            });
        },
    };
})();
