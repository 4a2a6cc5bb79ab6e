#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace platform {

// What a view's main resource (the top document as it arrived) holds. All are empty when the view
// has no main resource (a never-navigated view, about:blank).

// Its bytes, exactly as they came; waits for them in the main loop.
std::string main_resource_data(WebKitWebView* view);
// Its MIME type.
std::string main_resource_type(WebKitWebView* view);
// A header of its HTTP response.
std::string main_resource_header(WebKitWebView* view, const char* name);

} // namespace platform
