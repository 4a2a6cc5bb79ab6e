// What the browser commands cost on this machine: the offline filter, the charset refresh, print
// to PDF, saving, the source window's text and the menu state's page calls. Prints a table of
// medians; asserts nothing. Run: build/bench/commands_bench (it starts its own Xvfb).

#include "support/main_loop.h"
#include "support/test_server.h"

#include "platform/command_target.h"
#include "platform/connected_state.h"
#include "platform/print_operation.h"
#include "platform/resource_data.h"
#include "platform/save_page.h"
#include "platform/settings.h"
#include "platform/source_window.h"
#include "platform/web_browser.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

// Calls setup untimed before each run and returns the median of the times. At least one run is
// needed, since the result is read from the list of times.
double median_ms(int runs, const std::function<void()>& setup, const std::function<void()>& run) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        setup();
        auto start = Clock::now();
        run();
        // The clock is read before the list grows, so the cost of push_back stays out of the
        // figure.
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    // For an even count this is the upper of the two middle values: 20 runs give index 10, the
    // eleventh smallest. For 5 runs it is index 2, the true middle.
    return times[times.size() / 2];
}

void report(const char* what, double ms) {
    // The label column is 58 wide here and in the test's header row; change both together to keep
    // the table aligned.
    std::printf("%-58s %10.3f ms\n", what, ms);
    // Shows each figure at once even when stdout is a pipe, which matters as the whole table takes
    // many runs.
    std::fflush(stdout);
}

// A page of about this many bytes of Western text declared as iso-8859-1.
std::string big_page(size_t bytes) {
    std::string page = "<!DOCTYPE html><html><head><meta charset=\"iso-8859-1\"><title>Big</title>"
                       "</head><body>";
    // Breaking the literal after \xFE ends the hex escape; otherwise the letters "ada", being hex
    // digits too, would join it. FE and FD are read as other letters under windows-1254 than under
    // iso-8859-1. Whole paragraphs are added until the size is reached, so the page may exceed it
    // by part of a paragraph and the closing tags.
    while (page.size() < bytes)
        page += "<p>Ku\xFE"
                "adas\xFD, a paragraph of text that fills the page with words.</p>\n";
    return page + "</body></html>";
}

// Holds one browser in a shown window and a server with the two big pages. The constructor sets
// all of it up before the test body starts, so none of this work enters a figure.
class CommandsBench : public ::testing::Test {
protected:
    CommandsBench() : server(ZELVANE_FIXTURES_DIR), browser(platform::WebBrowser::create()) {
        window.set_default_size(1000, 800);
        window.add(browser->widget());
        window.show_all();
        // The lambda copies body, which ends with each pass of the loop while the route stays. The
        // test builds its addresses from the same numbers, /big300000.html and /big1000000.html.
        for (size_t size : {300'000u, 1'000'000u}) {
            std::string body = big_page(size);
            server.route("/big" + std::to_string(size) + ".html",
                         [body](const Request&) { return Response{.body = body}; });
        }
    }
    // Runs before the members are destroyed, so the view is closed while its window and server are
    // still there.
    ~CommandsBench() override { browser->Close(); }

    // Blocks until the page is complete, which lets the same helper serve as preparation and as a
    // timed step.
    void load(const std::string& url) {
        browser->Navigate(url);
        wait_complete();
    }
    // Used after refreshes too, which start a load without going through load().
    void wait_complete() {
        run_until([&] {
            return browser->ReadyState() == platform::READYSTATE_COMPLETE && !browser->Busy();
        });
    }

    // Declaration order matters: members are destroyed in reverse, so the browser handle goes
    // first, then the window, and the server last.
    TestServer server;
    Gtk::Window window;
    std::shared_ptr<platform::WebBrowser> browser;
};

TEST_F(CommandsBench, Figures) {
    std::printf("\n%-58s %13s\n", "measure (median)", "time");
    const std::string big = server.url("/big300000.html");
    const std::string huge = server.url("/big1000000.html");

    // Offline: the first switch compiles the content filter; later ones only add or remove it
    // in every view (here five).
    std::vector<std::shared_ptr<platform::WebBrowser>> others;
    for (int i = 0; i < 4; ++i)
        others.push_back(platform::WebBrowser::create());
    // Measured by hand and only once, because the later switches find the filter compiled. It has
    // to stay ahead of every other set_offline call.
    auto start = Clock::now();
    platform::set_offline(true);
    report("offline: first switch (compiles the filter)",
           std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    platform::set_offline(false);
    report("offline: switch on and off again, 5 views", median_ms(
                                                            20, [] {},
                                                            [] {
                                                                // Both switches are in one run, which leaves offline
                                                                // mode off for the next; halve the figure for a
                                                                // rough cost per switch.
                                                                platform::set_offline(true);
                                                                platform::set_offline(false);
                                                            }));
    platform::set_offline(true);
    report("offline: navigation to our offline page, 300 KB page",
           median_ms(
               10, [] {}, [&] { load(big); }));
    // The remaining measures need the served pages, so offline mode ends here, and the four extra
    // views are closed to leave a single one.
    platform::set_offline(false);
    for (auto& other : others)
        other->Close();

    // Replaces the offline page, which the refreshes below would otherwise reload.
    load(big);
    report("charset: plain reload of a 300 KB page (for comparison)", median_ms(
                                                                          10, [] {},
                                                                          [&] {
                                                                              browser->Refresh();
                                                                              wait_complete();
                                                                          }));
    // Setting the charset is preparation and stays untimed; it is repeated before each of the 10
    // refreshes.
    report("charset: windows-1254 refresh (decode from its bytes), 300 KB",
           median_ms(
               10, [&] { browser->Document()->as_html_document().set_charset("windows-1254"); },
               [&] {
                   browser->Refresh2(platform::REFRESH_CHARSET);
                   wait_complete();
               }));

    auto dir = std::filesystem::path(g_get_user_cache_dir()) / "bench";
    // Made before any measure writes to it; it does no harm if the folder exists.
    std::filesystem::create_directories(dir);
    load(big);
    report("print to PDF (print preview's file), 300 KB page",
           median_ms(
               5, [] {},
               [&] { platform::print_to_pdf(browser->web_view(), (dir / "p.pdf").string()); }));
    struct Format {
        platform::SaveFormat format;
        const char* name;
        const char* label;
    } formats[] = {
        {platform::SaveFormat::WebArchive, "a.mht", "save: web archive (MHTML), 300 KB page"},
        {platform::SaveFormat::HtmlOnly, "a.html", "save: HTML only, 300 KB page"},
        {platform::SaveFormat::Text, "a.txt", "save: text, 300 KB page"},
    };
    // The lambda may hold f by reference, since median_ms has finished with it before the loop
    // moves on. Runs of one format share a file name, while the formats differ in theirs.
    for (const Format& f : formats)
        report(f.label,
               median_ms(
                   5, [] {},
                   [&] { platform::save_page(*browser, (dir / f.name).string(), f.format); }));

    load(huge);
    report("source: bytes of a 1 MB page and their text",
           median_ms(
               10, [] {},
               [&] {
                   // The bytes are fetched again in every run, so the figure includes that as well
                   // as the decoding.
                   platform::source_text(platform::main_resource_data(browser->web_view()),
                                         "windows-1252");
               }));

    // Taken before the timing starts and shared by all 50 runs. No navigation may come between, as
    // the object belongs to the page loaded above.
    auto document = browser->Document()->as_html_document();
    report("menu state: Edit asks Copy, Paste, Cut (3 page calls)",
           median_ms(
               50, [] {},
               [&] {
                   for (const char* name : {"Copy", "Paste", "Cut"})
                       document.queryCommandEnabled(name);
               }));
    // The result is dereferenced unchecked, so a document that gives a command target must be
    // loaded by now.
    auto target = *browser->Document()->query_command_target();
    report("text size: level read back (no page call)",
           median_ms(
               200, [] {},
               [&] {
                   platform::Json output;
                   target.Exec(nullptr, platform::OLECMDID_ZOOM,
                               platform::OLECMDEXECOPT_DONTPROMPTUSER, platform::Json(0), output);
               }));
}

} // namespace
} // namespace testing_support
