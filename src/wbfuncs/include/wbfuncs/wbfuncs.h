#pragma once

#include "engine/web_browser.h"

#include <memory>
#include <string>

// Free functions over a browser control and its document. A browser argument may be null
// ("none"), which every function here treats as a normal answer.
namespace wbfuncs {

using BrowserPtr = std::shared_ptr<platform::WebBrowser>;

// True when the browser exists and holds an HTML document. Never throws.
bool DocumentLoaded(const BrowserPtr& browser);

// Hides the body's border unless show; nothing without a document. Throws InterfaceNotSupported
// for a document that is not HTML.
void SetBodyBorder(const BrowserPtr& browser, bool show);
// Hides the body's scroll bars when hide; nothing unless DocumentLoaded.
void SetBodyScrollBars(const BrowserPtr& browser, bool hide);

// Sleeps in the main loop until the browser's ReadyState is complete. Also ends when the browser
// is closed, its web process dies or the application quits.
void WaitForBrowser(const BrowserPtr& browser);
// Navigates without a new history entry, then waits.
void NavigateAndWait(const BrowserPtr& browser, const std::string& url);
// Gives the page's window the keyboard focus.
void FocusDocument(const BrowserPtr& browser);

// The toolbar's wrappers: nothing without an HTML document; failures of the control are ignored.
void BrowserGoBack(const BrowserPtr& browser);
void BrowserGoForward(const BrowserPtr& browser);
void BrowserStop(const BrowserPtr& browser);
// Ctrl held: reload without the cache; otherwise Refresh, then Refresh2 with no level.
void BrowserRefresh(const BrowserPtr& browser);

} // namespace wbfuncs
