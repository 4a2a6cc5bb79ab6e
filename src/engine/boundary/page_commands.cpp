#include "page_commands.h"

#include <webkit2/webkit2.h>

#include <array>
#include <cmath>

namespace platform {
namespace {

// The text size levels of OLECMDID_ZOOM, smallest to largest, as factors of the text.
constexpr std::array kTextSizeSteps = {0.7, 0.85, 1.0, 1.15, 1.3};

// Sets the level when the input holds one (unless only asked), then answers the view's level.
// A view whose zoom was set other than by a level has none to answer.
HRESULT text_size(const WebBrowser&, WebKitWebView* view, unsigned option, const Json& input,
                  Json& output) {
    if (input.is_number() && option != OLECMDEXECOPT_DONTPROMPTUSER) {
        double level = input.as_number();
        if (level < 0 || level >= static_cast<double>(kTextSizeSteps.size()) ||
            level != std::floor(level))
            return E_INVALIDARG;
        webkit_web_view_set_zoom_level(view, kTextSizeSteps[static_cast<size_t>(level)]);
    }
    double zoom = webkit_web_view_get_zoom_level(view);
    for (size_t i = 0; i < kTextSizeSteps.size(); ++i) {
        if (std::fabs(kTextSizeSteps[i] - zoom) < 1e-6) {
            output = Json(static_cast<int>(i));
            return S_OK;
        }
    }
    return E_FAIL;
}

template <const char* Command>
HRESULT editing(const WebBrowser&, WebKitWebView* view, unsigned, const Json&, Json&) {
    webkit_web_view_execute_editing_command(view, Command);
    return S_OK;
}

constexpr char kCut[] = WEBKIT_EDITING_COMMAND_CUT;
constexpr char kCopy[] = WEBKIT_EDITING_COMMAND_COPY;
constexpr char kPaste[] = WEBKIT_EDITING_COMMAND_PASTE;
constexpr char kSelectAll[] = WEBKIT_EDITING_COMMAND_SELECT_ALL;

constexpr CommandEntry kPageCommands[] = {
    {nullptr, OLECMDID_CUT, editing<kCut>},     {nullptr, OLECMDID_COPY, editing<kCopy>},
    {nullptr, OLECMDID_PASTE, editing<kPaste>}, {nullptr, OLECMDID_SELECTALL, editing<kSelectAll>},
    {nullptr, OLECMDID_ZOOM, text_size},
};

} // namespace

std::span<const CommandEntry> page_commands() {
    return kPageCommands;
}

} // namespace platform
