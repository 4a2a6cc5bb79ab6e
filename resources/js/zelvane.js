// The document model's side in the page. Runs only in the browser's private script world, where
// page scripts cannot reach it. The browser calls zelvane.invoke(name, argumentsJson) and gets
// one JSON envelope back: {"ok":true,"value":...} or {"ok":false,"error":"..."}.
// Objects travel as {"$h": handle}; handle 1 is the document, 2 its window.
var zelvane = (() => {
    "use strict";

    const byHandle = new Map();
    const handleOf = new WeakMap();
    let nextHandle = 3;

    function lookup(handle) {
        if (handle === 1) return document;
        if (handle === 2) return window;
        const object = byHandle.get(handle);
        if (object === undefined) throw new Error("The object is no longer part of the page");
        return object;
    }

    function wrap(value) {
        if (value === undefined || value === null) return null;
        const type = typeof value;
        if (type !== "object" && type !== "function") {
            return type === "number" && !Number.isFinite(value) ? null : value;
        }
        if (value === document) return { $h: 1 };
        if (value === window) return { $h: 2 };
        let handle = handleOf.get(value);
        if (handle === undefined) {
            handle = nextHandle++;
            handleOf.set(value, handle);
            byHandle.set(handle, value);
        }
        return { $h: handle };
    }

    function unwrap(value) {
        if (value !== null && typeof value === "object" && typeof value.$h === "number") {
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
        release(a) {
            const object = byHandle.get(a.h);
            if (object !== undefined) {
                byHandle.delete(a.h);
                handleOf.delete(object);
            }
            return null;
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

    return {
        // Later collectors add themselves here under their own name.
        operations,
        invoke(name, argumentsJson) {
            try {
                const operation = operations[name];
                if (typeof operation !== "function") throw new Error("Unknown operation " + name);
                return JSON.stringify({ ok: true, value: operation(JSON.parse(argumentsJson)) });
            } catch (e) {
                return JSON.stringify({ ok: false, error: String((e && e.message) || e) });
            }
        },
    };
})();
