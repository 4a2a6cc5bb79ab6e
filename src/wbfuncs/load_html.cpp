#include "wbfuncs/load_html.h"

#include "base/errors.h"
#include "base/main_loop.h"

namespace wbfuncs {

std::string WithCrLfLineEnds(std::string_view text) {
    std::string lines;
    lines.reserve(text.size() + text.size() / 8 + 2);
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.append(text, start, i - start).append("\r\n");
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text, start).append("\r\n");
    return lines;
}

void LoadHTMLIntoBrowser(const BrowserPtr& browser, const std::string& html,
                         std::chrono::milliseconds bound) {
    if (!browser)
        return;
    browser->Navigate("about:blank");
    // A closed browser reads as complete.
    platform::wait_until([&] { return browser->ReadyState() >= platform::READYSTATE_INTERACTIVE; },
                         bound);
    if (platform::quit_requested() || !browser->alive())
        return;
    if (browser->ReadyState() < platform::READYSTATE_INTERACTIVE)
        throw platform::PageDidNotAnswer();
    auto document = browser->Document();
    if (!document)
        return;
    // Written into the blank document rather than loaded as a new one: no second history
    // entry, and the address stays the blank document's.
    platform::HTMLDocument blank = document->as_html_document();
    blank.write(WithCrLfLineEnds(html));
    blank.close();
}

} // namespace wbfuncs
