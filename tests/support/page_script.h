#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace testing_support {

// Runs a script in the page's own world, as the page's scripts would, and returns its value as
// JSON text (empty when it threw). Used to act as the page and to look at it from outside.
std::string page_eval(WebKitWebView* view, const std::string& script);

// Starts a script in the page's own world without waiting for it.
void page_start(WebKitWebView* view, const std::string& script);

// The page's title as the engine last told it, without asking the page; empty when it has
// none. The engine tells a new title once the script that set it has finished.
std::string page_title(WebKitWebView* view);

// A script that asks the test server for the path and waits for the answer, so that the server
// has seen the request before the rest of the script runs. Once the request has arrived, the page
// answers nothing else until that script ends: it marks when a script that spins has begun.
std::string script_marking(const std::string& path);

} // namespace testing_support
