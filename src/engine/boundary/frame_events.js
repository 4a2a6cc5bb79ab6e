// Tells the browser when a frame's document has finished loading, with the frame window's name.
// Runs in the private script world of every frame; the secret marks the message as ours.
((secret) => {
    "use strict";
    // The top document's completion is the engine's own load event.
    if (window === window.top) return;
    window.addEventListener("load", () => {
        window.webkit.messageHandlers.zelvane.postMessage(JSON.stringify({
            secret,
            kind: "load",
            top: false,
            name: window.name,
            url: location.href,
        }));
    });
})
