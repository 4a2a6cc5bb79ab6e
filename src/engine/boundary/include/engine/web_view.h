#pragma once

#include "engine/web_browser.h"

#include <webkit2/webkit2.h>

namespace platform {

// The browser's WebKit view, null once the browser was closed. For the engine's own code and for
// tests that drive the raw engine; the layers above talk to the browser control only.
WebKitWebView* web_view_of(const WebBrowser& browser);

} // namespace platform
