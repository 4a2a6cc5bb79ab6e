#pragma once

#include "engine/web_browser.h"

#include <memory>
#include <string>

// The browser of every tab: the control plus the state the window restores on a tab switch.
class TWebbrowser : public platform::WebBrowser {
public:
    static std::shared_ptr<TWebbrowser> create();

    bool CanGoForward = false;
    bool CanGoBack = false;
    std::string PageTitle;

private:
    TWebbrowser() = default;
    // A page that closes its own window leaves the tab in place, showing a blank page.
    void WMClose();
};
