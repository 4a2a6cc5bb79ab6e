// Offline mode: no request leaves the program, our own page says why, local pages still load,
// and going back online lets the next navigation through.

#include "support/browser_fixture.h"
#include "support/connection_counter.h"
#include "support/page_script.h"

#include "base/json.h"
#include "base/settings.h"
#include "engine/offline_mode.h"
#include "engine/web_view.h"

#include <chrono>

namespace testing_support {
namespace {

using namespace std::chrono_literals;
using platform::Json;

class OfflineTest : public BrowserTest {
protected:
    OfflineTest() {
        // A page that needs the network for everything a page can fetch.
        server.route("/needs-network.html", [this](const Request&) {
            std::string ws = "ws://127.0.0.1:" + std::to_string(server.port()) + "/socket";
            return Response{
                .body = "<!DOCTYPE html><title>Online</title>"
                        "<link rel=stylesheet href=/style.css><script src=/script.js></script>"
                        "<img src=/image.png><iframe src=/hello.html></iframe>"
                        "<script>fetch('/fetch'); new WebSocket('" +
                        ws +
                        "');"
                        "navigator.sendBeacon('/beacon', 'x');</script>"};
        });
    }
    ~OfflineTest() override { platform::set_offline(false); }

    std::string text_of_page(const std::string& id) {
        return page_eval(platform::web_view_of(*browser),
                         "document.getElementById('" + id + "').textContent");
    }
};

TEST_F(OfflineTest, NothingLeavesWhileOfflineAndTheSameAddressLoadsOnceOnline) {
    const std::string url = server.url("/needs-network.html");
    platform::set_offline(true);
    load(url);
    run_for(300ms); // time for any request that would still leave
    EXPECT_EQ(server.requests().size(), 0u) << server.requests().front().path;
    EXPECT_EQ(browser->LocationURL(), url);
    EXPECT_EQ(text_of_page("address"), Json(url).dump()) << "our page names the address";

    // Local pages and our own start page still load.
    load("file://" ZELVANE_FIXTURES_DIR "/hello.html");
    EXPECT_EQ(page_eval(platform::web_view_of(*browser), "document.title"), "\"Hello\"");
    load(platform::kStartPageAddress);
    EXPECT_EQ(browser->LocationURL(), platform::kStartPageAddress);

    // A browser made while offline blocks from its first request on.
    auto other = platform::WebBrowser::create();
    other->Navigate(server.url("/hello.html"));
    ASSERT_TRUE(run_until(
        [&] { return other->ReadyState() == platform::READYSTATE_COMPLETE && !other->Busy(); }));
    other->Close();
    run_for(100ms); // time for a request that must not leave
    EXPECT_EQ(server.requests().size(), 0u);

    platform::set_offline(false);
    load(url);
    EXPECT_EQ(page_eval(platform::web_view_of(*browser), "document.title"), "\"Online\"");
    EXPECT_EQ(server.request_count("/needs-network.html"), 1);
    EXPECT_TRUE(run_until([&] { return server.request_count("/image.png") == 1; }));
}

// The engine opens a connection to a host it is asked to load before its filters see the request;
// offline, it is never asked, whichever way the address comes.
TEST_F(OfflineTest, NoConnectionIsOpenedForAnAddressAskedForOffline) {
    ConnectionCounter host;
    platform::set_offline(true);
    struct Case {
        std::string url;
        long flags;
    } cases[] = {
        {host.url("/page.html"), 0},
        {host.url("/replacing.html"), platform::navNoHistory},
        {host.url("/after-local.html"), 0},
    };
    for (const Case& c : cases) {
        if (c.url.ends_with("after-local.html"))
            load("file://" ZELVANE_FIXTURES_DIR "/hello.html");
        load(c.url, c.flags);
        run_for(300ms); // time for a connection that must not be opened
        EXPECT_EQ(host.connections(), 0) << c.url;
        EXPECT_EQ(browser->LocationURL(), c.url);
        EXPECT_EQ(text_of_page("address"), Json(c.url).dump()) << "our page names the address";
    }
    platform::set_offline(false);
    load(host.url("/online.html"));
    EXPECT_TRUE(run_until([&] { return host.connections() > 0; })) << "the counter counts";
}

TEST_F(OfflineTest, OfflineModeIsKeptInTheSettings) {
    for (bool offline : {true, false}) {
        platform::set_offline(offline);
        platform::reload_settings(); // as the next start of the program reads it
        EXPECT_EQ(platform::is_offline(), offline);
    }
}

} // namespace
} // namespace testing_support
