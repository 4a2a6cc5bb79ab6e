// Tells the browser when a frame's document has finished loading, with the frame window's name,
// and that our library is still at work on a long call.
// Runs in the private script world of every frame; the secret marks the message as ours.
((secret) => {
    "use strict";
    // Our page library's word, while one of its long calls runs, that it is still at work: the
    // browser then does not take the busy page as hung. Our world's globals are not the page's.
    Object.defineProperty(globalThis, "zelvaneAtWork", {
        value: () => window.webkit.messageHandlers.zelvane.postMessage(
            JSON.stringify({ secret, kind: "working" })),
    });
    // The top document's completion is the engine's own load event.
    if (window === window.top) return;
    // Only the engine's own load: a page's script can dispatch a load event of its own at will,
    // and the event reaches every world.
    window.addEventListener("load", (event) => {
        if (!event.isTrusted) return;
        window.webkit.messageHandlers.zelvane.postMessage(JSON.stringify({
            secret,
            kind: "load",
            top: false,
            name: window.name,
            url: location.href,
        }));
    });
})
