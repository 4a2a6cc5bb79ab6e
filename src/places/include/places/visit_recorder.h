#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Records each top-level page a browser completes in the history: its address, title and time.
// Failed loads and the error pages shown for them, blank pages and our own pages are not
// recorded. A history that cannot be written never stops browsing: the user hears of it once.
class VisitRecorder {
public:
    // A new load of the top document began.
    void started();
    // It failed; `error_page` when a page of ours about the failure is loaded in its place.
    void failed(bool error_page);
    // It completed with this address and the title known so far.
    void finished(const std::string& uri, const std::string& title);
    // The page's title arrived or changed (it often comes after the load completed).
    void title_changed(const std::string& title);

    // Whether a completed page at this address goes into the history: web pages and local files.
    static bool is_recorded(const std::string& uri);

private:
    std::int64_t visit_ = 0;
    bool failed_ = false;
    bool error_page_next_ = false;
};

} // namespace platform
