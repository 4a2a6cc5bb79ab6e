#pragma once

#include "engine/web_browser.h"
#include "support/main_loop.h"
#include "support/test_server.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>

namespace testing_support {

// One browser control in a shown window, and a test server with the fixture pages.
class BrowserTest : public ::testing::Test {
protected:
    BrowserTest() : server(ZELVANE_FIXTURES_DIR), browser(platform::WebBrowser::create()) {
        window.set_default_size(800, 600);
        window.add(browser->widget());
        window.show_all();
    }
    ~BrowserTest() override { browser->Close(); }

    // Navigates and waits until the page is complete.
    void load(const std::string& url, long flags = 0) {
        browser->Navigate(url, flags);
        ASSERT_TRUE(wait_complete()) << url;
    }
    bool wait_complete() {
        // Let the navigation start before waiting for its end.
        return run_until([&] {
            return browser->ReadyState() == platform::READYSTATE_COMPLETE && !browser->Busy();
        });
    }
    platform::HTMLDocument document() { return browser->Document()->as_html_document(); }

    // Loads the page and waits until this many of its frames have loaded too.
    void load_with_frames(const std::string& url, int frames) {
        int loaded = 0;
        sigc::connection counting = browser->DocumentComplete.connect(
            [&](platform::WebBrowser&, const platform::Dispatch& d, const std::string&) {
                if (dynamic_cast<const platform::FrameDispatch*>(&d))
                    ++loaded;
            });
        load(url);
        ASSERT_TRUE(run_until([&] { return loaded >= frames; })) << loaded << " of " << frames;
        counting.disconnect();
    }

    TestServer server;
    Gtk::Window window;
    std::shared_ptr<platform::WebBrowser> browser;
};

} // namespace testing_support
