#include "wbfuncs/search.h"

#include "base/errors.h"

namespace wbfuncs {

std::optional<long> SearchAndHighlight(const BrowserPtr& browser, const std::string& text) {
    if (!browser || browser->Busy())
        return std::nullopt;
    auto document = browser->Document();
    if (!document || text.empty())
        return std::nullopt;
    platform::Json answer = document->as_html_document().collect(
        "highlight", platform::Json(platform::Json::Object{{"text", platform::Json(text)},
                                                           {"style", kSearchMarkStyle}}));
    if (answer["noBody"].is_bool())
        return std::nullopt;
    if (answer["notBody"].is_bool())
        throw platform::InterfaceNotSupported(
            "the page is made of frames and has no text of its own to search. Open the frame "
            "you want in a tab of its own (Document Info > Frames lists their addresses) and "
            "search there.");
    return static_cast<long>(answer["count"].as_number());
}

long RemoveSearchMarks(const BrowserPtr& browser) {
    if (!DocumentLoaded(browser))
        return 0;
    platform::Json removed =
        browser->Document()->as_html_document().collect("removeHighlights", platform::Json());
    return removed.is_number() ? static_cast<long>(removed.as_number()) : 0;
}

} // namespace wbfuncs
