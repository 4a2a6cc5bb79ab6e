#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Records each top-level page a browser completes in the history: its address, title and time.
// Failed loads and the error pages shown for them, blank pages and our own pages are not
// recorded. A history that cannot be written never stops browsing: the user hears of it once.
//
// A completed page is written by `write_finished`, which the browser calls once the completion's
// handlers have run: what waits for the page (a script, the program's first page) does not wait
// for the disk. A load that starts before then, or the end of the browser, writes it first.
class VisitRecorder {
public:
    VisitRecorder() = default;
    ~VisitRecorder();
    VisitRecorder(const VisitRecorder&) = delete;
    VisitRecorder& operator=(const VisitRecorder&) = delete;

    // A new load of the top document began.
    void started();
    // It failed; `error_page` when a page of ours about the failure is loaded in its place.
    void failed(bool error_page);
    // It completed with this address and the title known so far, now.
    void finished(const std::string& uri, const std::string& title);
    // Writes the page that completed last, if it is not written yet.
    void write_finished();
    // The page's title arrived or changed (it often comes after the load completed).
    void title_changed(const std::string& title);

    // Whether a completed page at this address goes into the history: web pages and local files.
    static bool is_recorded(const std::string& uri);

private:
    // A completed page not written yet.
    struct Completed {
        std::string uri;
        std::string title;
        std::int64_t time;
    };

    std::int64_t visit_ = 0;
    bool failed_ = false;
    bool error_page_next_ = false;
    std::optional<Completed> completed_;
};

} // namespace platform
