// The lint of the page scripts we ship (scripts/check-js). They run in the engine's private script
// world of every document, as plain scripts joined into one library, never as modules.
import js from "@eslint/js";
import globals from "globals";

export default [
    { ignores: ["build/", "build-*/", "node_modules/"] },
    js.configs.recommended,
    {
        files: ["src/**/*.js"],
        languageOptions: {
            ecmaVersion: "latest",
            sourceType: "script",
            globals: { ...globals.browser, zelvane: "readonly" },
        },
        rules: {
            // Each file's code runs inside a function of its own, in strict mode, and leaves
            // nothing in the world's global scope but the library's namespace.
            strict: ["error", "function"],
            "no-implicit-globals": "error",
            "no-var": "error",
            "prefer-const": "error",
            eqeqeq: "error",
            "no-shadow": "error",
        },
    },
    {
        // It makes the namespace.
        files: ["src/engine/boundary/object_protocol.js"],
        languageOptions: { globals: { zelvane: "off" } },
    },
];
