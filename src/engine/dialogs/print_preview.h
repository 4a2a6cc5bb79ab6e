#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace platform {

// Prints the view's page into a temporary PDF file with the kept page setup and shows it in a
// preview window, with Print and Close. The file goes when the window closes. Throws
// platform::Error when the page cannot be printed.
void show_print_preview(WebKitWebView* view);

// The title every preview window carries, before the page's own title.
inline constexpr const char* kPrintPreviewTitle = "Print Preview";

} // namespace platform
