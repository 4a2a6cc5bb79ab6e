// Offline when the content filter cannot be made: it still fails closed. A program of its own,
// since the filter is made once per process, and here it must fail from the start.

#include "browser_fixture.h"
#include "page_script.h"
#include "support/connection_counter.h"

#include "platform/connected_state.h"
#include "platform/json.h"
#include "platform/settings.h"
#include "platform/user_message.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

namespace testing_support {
namespace {

using namespace std::chrono_literals;
using platform::Json;

std::vector<std::string> messages;

class FailClosedTest : public BrowserTest {
protected:
    static void SetUpTestSuite() {
        // The filter's store is made in the cache folder; a plain file in its place stops it.
        std::ofstream(platform::cache_directory() / "content-filters") << "not a folder";
        platform::SetMessageHandler([](const std::string& text) { messages.push_back(text); });
        // Offline when the program starts.
        platform::Settings offline = platform::settings();
        offline.offline = true;
        platform::save_settings(offline);
    }
    static void TearDownTestSuite() { platform::SetMessageHandler(nullptr); }

    // A local page that reaches for the network in every way a page can.
    std::string local_page(const ConnectionCounter& host) {
        auto path = std::filesystem::path(g_get_home_dir()) / "reaching.html";
        std::ofstream(path) << "<!DOCTYPE html><title>Local</title>"
                               "<link rel=preconnect href=\""
                            << host.url("/") << "\"><link rel=stylesheet href=\""
                            << server.url("/style.css") << "\"><img src=\""
                            << server.url("/image.png") << "\"><iframe src=\""
                            << server.url("/hello.html") << "\"></iframe><script src=\""
                            << server.url("/script.js") << "\"></script><script>fetch('"
                            << server.url("/fetch")
                            << "'); new WebSocket('ws://127.0.0.1:" << server.port()
                            << "/socket'); new WebSocket('ws://127.0.0.1:" << host.port()
                            << "/');</script>";
        return "file://" + path.string();
    }
    std::string text_of_page(const std::string& id) {
        return page_eval(browser->web_view(), "document.getElementById('" + id + "').textContent");
    }
};

TEST_F(FailClosedTest, NothingLeavesAndTheUserIsToldOnce) {
    ConnectionCounter host;
    ASSERT_TRUE(platform::is_offline());

    // A page asked for is refused before the engine sees it.
    load(server.url("/page_a.html"));
    EXPECT_EQ(text_of_page("address"), Json(server.url("/page_a.html")).dump());

    // A local page loads, but none of its requests leaves.
    const std::string local = local_page(host);
    load(local);
    EXPECT_EQ(page_eval(browser->web_view(), "document.title"), "\"Local\"");
    run_for(500ms); // time for the page's requests, which must not leave
    EXPECT_TRUE(server.requests().empty()) << server.requests().front().path;
    EXPECT_EQ(host.connections(), 0);

    // Nor does a navigation that the page starts itself.
    page_start(browser->web_view(), "location.href = '" + server.url("/page_b.html") + "'");
    ASSERT_TRUE(run_until([&] { return browser->LocationURL() == server.url("/page_b.html"); }));
    ASSERT_TRUE(wait_complete());
    EXPECT_TRUE(run_until(
        [&] { return text_of_page("address") == Json(server.url("/page_b.html")).dump(); }));
    EXPECT_TRUE(server.requests().empty()) << server.requests().front().path;

    // Online, everything goes through; offline again, a connection kept from then carries
    // nothing either.
    platform::set_offline(false);
    load(server.url("/page_a.html"));
    EXPECT_EQ(server.request_count("/page_a.html"), 1);
    platform::set_offline(true);
    server.clear_requests();
    load(local);
    run_for(500ms); // as above
    EXPECT_TRUE(server.requests().empty()) << server.requests().front().path;
    EXPECT_EQ(host.connections(), 0);

    // One message, however often offline mode is applied.
    auto other = platform::WebBrowser::create();
    other->Close();
    run_for(100ms); // time for a second message, which must not come
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("offline filter could not be made"), std::string::npos)
        << messages[0];
    platform::set_offline(false);
}

} // namespace
} // namespace testing_support
