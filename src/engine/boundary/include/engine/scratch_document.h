#pragma once

#include "engine/html_document.h"

#include <chrono>
#include <memory>

namespace platform {

class WebBrowser;

// A blank HTML document of our own that no user and no page sees: it sits in a hidden view and
// is laid out as a shown page would be. Scripts written into it do not run; it shows no images,
// loads no frames, opens no windows and never navigates away; offline, it loads nothing from the
// network. It has a web process of its own, in the context of the browser it works for, kept
// from one use to the next; its calls end with BrowserGone once that browser is closed.
class ScratchDocument {
public:
    // Waits until the blank document is ready, at most `bound` (then PageDidNotAnswer). Throws
    // BrowserGone when the owner has no view.
    ScratchDocument(const WebBrowser& owner, std::chrono::milliseconds bound);
    ~ScratchDocument();
    ScratchDocument(const ScratchDocument&) = delete;
    ScratchDocument& operator=(const ScratchDocument&) = delete;

    HTMLDocument document() const;
    // Each later call may take this long (our own large work: a copy of megabytes laid out).
    void allow(std::chrono::milliseconds bound);
    // Closes the view kept between uses, so that its web process does not outlive the window
    // (a process busy with a large copy would go on for seconds after the program).
    static void close_kept();

    // The hidden view and its state (the implementation's).
    struct View;

private:
    std::unique_ptr<View> view_;
};

} // namespace platform
