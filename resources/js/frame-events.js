// Tells the browser when a frame's document has finished loading, with the frame window's name.
// Runs in the private script world of every frame; the secret marks the message as ours.
((secret) => {
    "use strict";
    window.addEventListener("load", () => {
        window.webkit.messageHandlers.zelvane.postMessage(JSON.stringify({
            secret,
            kind: "load",
            top: window === window.top,
            name: window.name,
            url: location.href,
        }));
    });
})
