#include "wbfuncs/search.h"

#include "base/errors.h"
#include "base/settings.h"

#include <chrono>

namespace wbfuncs {

namespace {

// The longest a search may mark: the page stops marking by itself after it, so that no work
// goes on once the program has said the search failed.
constexpr auto kSearchBound = std::chrono::seconds(60);

} // namespace

std::optional<long> SearchAndHighlight(const BrowserPtr& browser, const std::string& text) {
    if (!browser || browser->Busy())
        return std::nullopt;
    auto document = browser->Document();
    if (!document || text.empty())
        return std::nullopt;
    const int hang_bound = platform::settings().hang_bound_ms;
    // The page marks in slices and says meanwhile that it is at work. A page that holds its
    // thread between two slices for half the hang bound stops marking: the program may have
    // taken it as hung by then. Between two slices the engine lays out what was marked: slices
    // of 60 ms mark 50,000 occurrences in 1.45 s, slices of 30 ms took 1.9 s; Escape's removal
    // of the marks waits for one slice at most.
    platform::Json answer = document->as_html_document().collect_later(
        "highlight",
        platform::Json(platform::Json::Object{
            {"text", platform::Json(text)},
            {"style", kSearchMarkStyle},
            {"sliceMs", 60},
            {"starvedMs", hang_bound / 2},
            {"sentAt", static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count())},
            {"boundMs", static_cast<double>(std::chrono::milliseconds(kSearchBound).count())}}),
        kSearchBound);
    if (answer["noBody"].is_bool())
        return std::nullopt;
    if (answer["notBody"].is_bool())
        throw platform::InterfaceNotSupported(
            "the page is made of frames and has no text of its own to search. Open the frame "
            "you want in a tab of its own (Document Info > Frames lists their addresses) and "
            "search there.");
    if (answer["stopped"].is_string()) {
        const std::string why = answer["stopped"].as_string();
        // Taking the marks away (Escape) or a new search ended it: they say what they did.
        if (why == "ended")
            return std::nullopt;
        if (why == "time")
            throw platform::Error("The search was stopped after marking " +
                                  std::to_string(static_cast<long>(answer["count"].as_number())) +
                                  " occurrences: it took too long");
        throw platform::PageDidNotAnswer(browser->channel()->page_name());
    }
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
