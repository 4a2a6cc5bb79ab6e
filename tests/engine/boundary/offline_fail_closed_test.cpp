// Offline when the content filter cannot be made: it still fails closed. A program of its own,
// since the filter is made once per process, and here it must fail from the start.

#include "support/browser_fixture.h"
#include "support/connection_counter.h"
#include "support/page_script.h"

#include "base/json.h"
#include "base/settings.h"
#include "engine/offline_mode.h"
#include "engine/web_view.h"
#include "support/recorded_messages.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace testing_support {
namespace {

using namespace std::chrono_literals;
using platform::Json;

std::optional<testing_support::RecordedMessages> recorded;

class FailClosedTest : public BrowserTest {
protected:
    static void SetUpTestSuite() {
        // The filter's store is made in the cache folder; a plain file in its place stops it.
        std::ofstream(platform::cache_directory() / "content-filters") << "not a folder";
        recorded.emplace();
        // Offline when the program starts.
        platform::Settings offline = platform::settings();
        offline.offline = true;
        platform::save_settings(offline);
    }
    static void TearDownTestSuite() { recorded.reset(); }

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
        return page_eval(platform::web_view_of(*browser),
                         "document.getElementById('" + id + "').textContent");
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
    EXPECT_EQ(page_eval(platform::web_view_of(*browser), "document.title"), "\"Local\"");
    run_for(500ms); // time for the page's requests, which must not leave
    EXPECT_TRUE(server.requests().empty()) << server.requests().front().path;
    EXPECT_EQ(host.connections(), 0);

    // Nor does a navigation that the page starts itself.
    page_start(platform::web_view_of(*browser),
               "location.href = '" + server.url("/page_b.html") + "'");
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
    ASSERT_EQ(recorded->messages.size(), 1u);
    EXPECT_NE(recorded->messages[0].text.find("offline filter could not be made"),
              std::string::npos)
        << recorded->messages[0].text;
    platform::set_offline(false);
}

} // namespace
} // namespace testing_support
