#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace testing_support {

// Runs a script in the page's own world, as the page's scripts would, and returns its value as
// JSON text (empty when it threw). Used to act as the page and to look at it from outside.
std::string page_eval(WebKitWebView* view, const std::string& script);

// Starts a script in the page's own world without waiting for it.
void page_start(WebKitWebView* view, const std::string& script);

} // namespace testing_support
