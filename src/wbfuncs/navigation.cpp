#include "wbfuncs/wbfuncs.h"

#include "base/errors.h"
#include "base/keyboard.h"
#include "base/main_loop.h"

namespace wbfuncs {

void WaitForBrowser(const BrowserPtr& browser) {
    if (!browser)
        return;
    platform::wait_until([&] {
        // A page that stopped answering will not complete: waiting for it would hold the
        // program until the user gave up.
        return !browser->alive() || browser->ReadyState() == platform::READYSTATE_COMPLETE ||
               browser->Hung();
    });
}

void NavigateAndWait(const BrowserPtr& browser, const std::string& url) {
    if (!browser)
        return;
    browser->Navigate(url, platform::navNoHistory);
    WaitForBrowser(browser);
}

void FocusDocument(const BrowserPtr& browser) {
    if (!DocumentLoaded(browser))
        return;
    browser->Document()->as_html_document().parentWindow().focus();
}

namespace {
template <typename Action> void ignoring_failures(const BrowserPtr& browser, Action action) {
    if (!DocumentLoaded(browser))
        return;
    try {
        action();
    } catch (const platform::Error&) {
        // The control's own failures (nothing to go back to, ...) are not the user's concern.
    }
}
} // namespace

void BrowserGoBack(const BrowserPtr& browser) {
    ignoring_failures(browser, [&] { browser->GoBack(); });
}

void BrowserGoForward(const BrowserPtr& browser) {
    ignoring_failures(browser, [&] { browser->GoForward(); });
}

void BrowserStop(const BrowserPtr& browser) {
    ignoring_failures(browser, [&] { browser->Stop(); });
}

void BrowserRefresh(const BrowserPtr& browser) {
    ignoring_failures(browser, [&] {
        if (platform::control_key_down()) {
            browser->Refresh2(platform::REFRESH_COMPLETELY);
        } else {
            browser->Refresh();
            browser->Refresh2(std::nullopt);
        }
    });
}

} // namespace wbfuncs
