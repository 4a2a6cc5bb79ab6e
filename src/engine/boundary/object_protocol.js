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
            if (entry.kind === "later" && !later) {
                throw new Error("The operation " + name + " answers later: it cannot run in every frame at once");
            }
            const value = entry.operation(JSON.parse(argumentsJson));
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
            const { now = {}, later = {} } = make({ memberName, messageOf, working });
            add(operations, now, "now");
            add(waits, later, "later");
        },
        invoke(name, argumentsJson, doc, releases) {
            const answer = run(name, argumentsJson, doc, releases, true);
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
                answer: name ? run(name, argumentsJson, doc, null, false) : null,
            });
        },
    };
})();
