#pragma once

#include <webkit2/webkit2.h>

namespace platform {

// Shows the find window of a view (one per view; shown again when already open): a text, Match
// case, Next and Previous, over WebKit's find controller, which highlights the matches in every
// frame. It closes with its view.
void show_find_dialog(WebKitWebView* view);

// The title of every find window.
inline constexpr const char* kFindDialogTitle = "Find";

} // namespace platform
