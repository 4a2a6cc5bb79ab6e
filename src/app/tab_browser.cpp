/*
 * Makes browsers that answer their closing signal by loading a blank page.
 */
#include "app/tab_browser.h"

std::shared_ptr<TWebbrowser> TWebbrowser::create() {
    std::shared_ptr<TWebbrowser> browser(new TWebbrowser());
    browser->initialize();
    // A shared pointer held here would keep the browser alive through its own signal.
    browser->WindowClosing.connect(
        [raw = browser.get()](platform::WebBrowser&) { raw->WMClose(); });
    return browser;
}

void TWebbrowser::WMClose() {
    Navigate("about:blank");
}
