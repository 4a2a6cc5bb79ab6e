// What the browser commands cost on this machine: the offline filter, the charset refresh, print
// to PDF, saving, the source window's text and the menu state's page calls. Prints a table of
// medians and has no targets. Serves its pages with the tests' HTTP server.

#include "gtk_bench.h"

#include "support/main_loop.h"
#include "support/test_server.h"

#include "dialogs/print_operation.h"
#include "dialogs/save_page.h"
#include "dialogs/source_window.h"
#include "engine/command_target.h"
#include "engine/offline_mode.h"
#include "engine/resource_data.h"
#include "engine/web_browser.h"
#include "engine/web_view.h"

#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::Request;
using testing_support::Response;

// The arguments change places in this call: setup comes before run here, but times_ms takes run
// first. Only run is timed. The median goes by nearest rank: for 10 runs ceil(0.5 * 10) = 5, so
// the fifth smallest time is returned, not the mean of the middle two.
double median_ms(int runs, const std::function<void()>& setup, const std::function<void()>& run) {
    return bench::percentile(bench::times_ms(runs, run, setup), 0.5);
}

void report(const char* what, double ms) {
    // The widths match the header row printed in run(): 10 characters and " ms" fill the 13
    // columns under "time", and both first columns are 62 wide.
    std::printf("%-62s %10.3f ms\n", what, ms);
    // Output to a pipe is block buffered; the flush shows each row as its measure ends and keeps
    // it if a later one crashes.
    std::fflush(stdout);
}

// A page of about this many bytes of Western text that declares itself iso-8859-1.
std::string big_page(size_t bytes) {
    std::string page = "<!DOCTYPE html><html><head><meta charset=\"iso-8859-1\"><title>Big</title>"
                       "</head><body>";
    // The bytes FE and FD stand for different letters in iso-8859-1 and windows-1254, so the
    // charset refresh has something to change. The literal is split after \xFE because a hex
    // escape takes every hex digit that follows and would swallow "ada". The size is tested before
    // each append, so the result ends a little above the requested bytes.
    while (page.size() < bytes)
        page += "<p>Ku\xFE"
                "adas\xFD, a paragraph of text that fills the page with words.</p>\n";
    return page + "</body></html>";
}

void wait_complete(platform::WebBrowser& browser) {
    testing_support::run_until(
        [&] { return browser.ReadyState() == platform::READYSTATE_COMPLETE && !browser.Busy(); });
}

// Includes the wait, so a timed load covers the whole navigation and not just its start.
void load(platform::WebBrowser& browser, const std::string& url) {
    browser.Navigate(url);
    wait_complete(browser);
}

int run() {
    testing_support::TestServer server{std::filesystem::path()};
    // Each handler keeps its own copy of the body, since the loop's string is gone when a page is
    // requested. The size goes into the path: 300'000u gives /big300000.html, the address used for
    // big below.
    for (size_t size : {300'000u, 1'000'000u}) {
        std::string body = big_page(size);
        server.route("/big" + std::to_string(size) + ".html",
                     [body](const Request&) { return Response{.body = body}; });
    }
    const std::string big = server.url("/big300000.html");
    const std::string huge = server.url("/big1000000.html");
    auto browser = platform::WebBrowser::create();
    Gtk::Window window;
    window.set_default_size(1000, 800);
    window.add(browser->widget());
    window.show_all();
    std::printf("%-62s %13s\n", "measure (median)", "time");

    // Offline: the first switch compiles the content filter; later ones add or remove it in every
    // view (five here) and write the settings file.
    std::vector<std::shared_ptr<platform::WebBrowser>> others(4);
    for (auto& other : others)
        other = platform::WebBrowser::create();
    // Timed once by hand, as a repeat would no longer be a first switch. Nothing before this line
    // may turn offline mode on.
    auto start = Clock::now();
    platform::set_offline(true);
    report("offline: first switch on (compiles the filter)",
           std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    platform::set_offline(false);
    report("offline: switch on and off again, 5 views", median_ms(
                                                            20, [] {},
                                                            [] {
                                                                // Each run ends with offline mode off, as it began,
                                                                // so the runs are alike. The figure is for the pair
                                                                // of switches.
                                                                platform::set_offline(true);
                                                                platform::set_offline(false);
                                                            }));
    // Switched on outside the timed part, so that the figure holds navigation alone.
    platform::set_offline(true);
    report("offline: navigation to our offline page", median_ms(
                                                          10, [] {}, [&] { load(*browser, big); }));
    platform::set_offline(false);
    for (auto& other : others)
        other->Close();

    // The browser still shows the offline page from the measure above, and a refresh acts on the
    // current page, so the real one is loaded first.
    load(*browser, big);
    report("charset: plain reload of a 300 KB page, for comparison",
           median_ms(
               10, [] {},
               [&] {
                   browser->Refresh();
                   wait_complete(*browser);
               }));
    // The charset is set in the untimed setup before each run; the time covers the refresh and the
    // wait for it.
    report("charset: windows-1254 refresh (decoded from its bytes), 300 KB",
           median_ms(
               10, [&] { browser->Document()->as_html_document().set_charset("windows-1254"); },
               [&] {
                   browser->Refresh2(platform::REFRESH_CHARSET);
                   wait_complete(*browser);
               }));

    auto dir = std::filesystem::path(g_get_user_cache_dir()) / "bench";
    std::filesystem::create_directories(dir);
    // Navigates anew, so that printing and saving do not start from the page just refreshed as
    // windows-1254.
    load(*browser, big);
    report("print to PDF (the print preview's file), 300 KB page",
           median_ms(
               5, [] {},
               [&] {
                   platform::print_to_pdf(platform::web_view_of(*browser),
                                          (dir / "p.pdf").string());
               }));
    struct Format {
        platform::SaveFormat format;
        const char* name;
        const char* label;
    } formats[] = {
        {platform::SaveFormat::WebArchive, "a.mht", "save: web archive (MHTML), 300 KB page"},
        {platform::SaveFormat::HtmlOnly, "a.html", "save: HTML only, 300 KB page"},
        {platform::SaveFormat::Text, "a.txt", "save: text, 300 KB page"},
    };
    for (const Format& f : formats)
        report(f.label,
               median_ms(
                   5, [] {},
                   [&] { platform::save_page(*browser, (dir / f.name).string(), f.format); }));

    load(*browser, huge);
    report("source: bytes of a 1 MB page and their text",
           median_ms(
               10, [] {},
               [&] {
                   // Fetching the bytes and decoding them are timed together. Browsers treat the
                   // declared iso-8859-1 as windows-1252, hence the name passed here.
                   platform::source_text(
                       platform::main_resource_data(platform::web_view_of(*browser)),
                       "windows-1252");
               }));

    // Fetched once, outside the timing, so the figure holds the three queries and not the way to
    // the document.
    auto document = browser->Document()->as_html_document();
    report("menu state: Edit asks Copy, Paste, Cut (3 page calls)",
           median_ms(
               50, [] {},
               [&] {
                   for (const char* name : {"Copy", "Paste", "Cut"})
                       document.queryCommandEnabled(name);
               }));
    auto target = *browser->Document()->query_command_target();
    report("text size: level read back (no page call)",
           median_ms(
               200, [] {},
               [&] {
                   platform::Json output;
                   target.Exec(nullptr, platform::OLECMDID_ZOOM,
                               platform::OLECMDEXECOPT_DONTPROMPTUSER, platform::Json(0), output);
               }));
    // Closed while the window and the server still exist; the server, declared first, is destroyed
    // last.
    browser->Close();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return bench::run_gtk_bench(argc, argv, "bench_commands", [] { return run(); });
}
