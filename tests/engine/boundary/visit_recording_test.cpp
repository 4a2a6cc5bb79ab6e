// The visits the browser control records in the history: completed pages with their titles,
// never failed loads.

#include "support/browser_fixture.h"
#include "support/connection_counter.h"
#include "support/main_loop.h"

#include "base/settings.h"
#include "places/history_store.h"

#include <glibmm/exceptionhandler.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

namespace testing_support {
namespace {

using namespace platform;

// The browser control records what it completes.
class VisitRecording : public BrowserTest {
protected:
    // Keyed by address, so repeated visits to one page count once and the size is the number of
    // different addresses. Both queries end one past the present time and start at the caller's
    // mark, which each test takes before its first load.
    std::map<std::string, std::string> visits_since(std::int64_t since) {
        std::map<std::string, std::string> titles;
        auto& history = history_store();
        for (const std::string& host : history.Hosts(since, history_now() + 1))
            for (const auto& page : history.Pages(host, since, history_now() + 1))
                titles[page.url] = page.title;
        return titles;
    }
};

TEST_F(VisitRecording, CompletedPagesWithTheirTitles) {
    std::int64_t since = history_now();
    // The title is set 100 ms after the load event, so the page has none when that event fires and
    // the history must take up the later one.
    server.route("/late-title", [](const Request&) {
        return Response{.body = "<body><script>addEventListener('load', () => setTimeout(() => "
                                "{ document.title = 'Late title'; }, 100));</script>x</body>"};
    });
    load(server.url("/page_a.html"));
    load(server.url("/late-title"));
    // Each poll builds a new map, where an address not yet recorded reads as an empty title and
    // the wait goes on.
    ASSERT_TRUE(
        run_until([&] { return visits_since(since)[server.url("/late-title")] == "Late title"; }));
    load("about:blank");
    load(std::string(kStartPageAddress));
    auto visits = visits_since(since);
    // The size is checked before the lookup below, since [] would add a missing address. Two means
    // that about:blank and the start page left no entry.
    EXPECT_EQ(visits.size(), 2u);
    EXPECT_EQ(visits[server.url("/page_a.html")], "Page A");
}

// The visit is written once the handlers of the page's completion have run: one that fails does
// not lose it.
TEST_F(VisitRecording, APageIsAVisitAlsoWhenAHandlerOfItsCompletionFails) {
    std::int64_t since = history_now();
    // The bare throw raises the current exception again to learn its type; a runtime_error ends
    // here, any other type passes on.
    sigc::connection tolerated = Glib::add_exception_handler([] {
        try {
            throw;
        } catch (const std::runtime_error&) {
        }
    });
    sigc::connection failing =
        browser->DocumentComplete.connect([](WebBrowser&, const Dispatch&, const std::string&) {
            throw std::runtime_error("a handler failed");
        });
    load(server.url("/page_a.html"));
    failing.disconnect();
    tolerated.disconnect();
    // Polled, as the visit may be written after load() returns.
    EXPECT_TRUE(
        run_until([&] { return visits_since(since)[server.url("/page_a.html")] == "Page A"; }));
}

TEST_F(VisitRecording, FailedLoadsAndTheirErrorPagesAreNotVisits) {
    std::int64_t since = history_now();
    std::string refused = "http://127.0.0.1:" + std::to_string(closed_port()) + "/refused";
    browser->Navigate(refused);
    bool shown = run_until([&] {
        return browser->LocationName() == "This page could not be loaded" && !browser->Busy();
    });
    ASSERT_TRUE(shown) << browser->LocationName() << " " << browser->LocationURL();
    run_for(std::chrono::milliseconds(300)); // time for a visit, which must not be recorded
    EXPECT_TRUE(visits_since(since).empty());
    load(server.url("/page_b.html"));
    // One visit shows that recording works in this same time span, so the empty result above means
    // something.
    EXPECT_EQ(visits_since(since).size(), 1u);
}

} // namespace
} // namespace testing_support
