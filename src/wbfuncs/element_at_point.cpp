/*
 * Asks the page for the element at a point and turns its JSON answer into an ElementInfo.
 */
#include "wbfuncs/element_at_point.h"

namespace wbfuncs {

namespace {
// A value that is not a string becomes empty text instead of failing the whole lookup.
std::string text_of(const platform::Json& value) {
    return value.is_string() ? value.as_string() : std::string();
}
} // namespace

std::optional<ElementInfo> ElementAtPoint(const platform::HTMLDocument& document, int x, int y) {
    platform::Json answer = document.collect(
        "elementAt",
        platform::Json(platform::Json::Object{{"x", platform::Json(x)}, {"y", platform::Json(y)}}));
    if (!answer.is_object())
        return std::nullopt;
    ElementInfo info{
        .tagName = text_of(answer["tagName"]),
        .id = text_of(answer["id"]),
        .innerHTML = text_of(answer["innerHTML"]),
        .className = text_of(answer["className"]),
        .innerText = text_of(answer["innerText"]),
        .href = std::nullopt,
        .selector = text_of(answer["selector"]),
    };
    // Bypasses text_of so that an element without an address keeps nullopt, distinct from an empty
    // href.
    if (answer["href"].is_string())
        info.href = answer["href"].as_string();
    return info;
}

} // namespace wbfuncs
