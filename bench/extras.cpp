// The Extras page's two readers of the active page: one tick of the element inspector on the
// heavy page (10,000 links) with its box ticked, and a search that marks 5,000 occurrences in a
// large page, with the longest time the window went without handling its events meanwhile.
// Runs under its own Xvfb when there is no display, with a private HOME; serves the pages with
// the tests' server.

#include "gtk_bench.h"
#include "heavy_page.h"
#include "page_bench.h"

#include "app/main_window.h"
#include "engine/web_view.h"
#include "support/main_loop.h"
#include "support/page_script.h"
#include "support/test_server.h"
#include "support/window_access.h"
#include "support/xdo.h"

#include <glibmm/main.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::ms_since;
using namespace std::chrono_literals;
using testing_support::Request;
using testing_support::Response;
using testing_support::TestServer;

constexpr int kTicks = 300;
constexpr double kTickTargetMs = 2.0;
constexpr int kMatches = 5'000;
constexpr int kSearchRuns = 5;
constexpr double kSearchTargetMs = 500;
constexpr double kFrozenTargetMs = 1000;

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A large page of 5,000 occurrences of "needle" in different cases, some across an inline
// element, among 40,000 words of other text.
std::string search_page() {
    std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Search</title>"
                       "</head><body>\n";
    for (int i = 0; i < kMatches; ++i) {
        html += "<p>Paragraph " + std::to_string(i) +
                " of many words, lorem ipsum dolor sit amet, and then ";
        html += i % 3 == 0 ? "Needle" : i % 3 == 1 ? "nee<b>dle</b>" : "NEEDLE";
        html += " in its text.</p>\n";
    }
    return html + "</body></html>\n";
}

struct Figures {
    std::vector<double> wall;
    std::vector<double> cpu;
};

// Ticks the inspector with the pointer where it is.
Figures ticks(TfrmMyBrowser& window, int count) {
    Figures f;
    for (int i = 0; i < count; ++i) {
        const double cpu = thread_cpu_ms();
        const auto start = Clock::now();
        window.Timer1Timer();
        f.wall.push_back(ms_since(start));
        f.cpu.push_back(thread_cpu_ms() - cpu);
        testing_support::run_pending();
    }
    return f;
}

// The target is the main thread's own time: while the tick waits for the page's answer the
// thread sleeps in the main loop and handles the window's events, so the wall time (the round
// trip into the web process) is shown beside it for information.
bool report_ticks(const char* where, const Figures& f, bool target) {
    const double p90 = bench::percentile(f.cpu, 0.9);
    const bool met = !target || p90 < kTickTargetMs;
    std::printf("%-36s %9.3f %9.3f %9.3f %9.3f  %s\n", where, bench::percentile(f.cpu, 0.5), p90,
                bench::percentile(f.wall, 0.5), bench::percentile(f.wall, 0.9),
                target ? (met ? "ok" : "MISSED") : "(information)");
    return met;
}

int run() {
    TestServer site{std::filesystem::path()};
    TestServer other{std::filesystem::path()};
    const bench::HeavyPage heavy = bench::serve_heavy_page(site, other);
    const std::string search_markup = search_page();
    site.route("/search.html",
               [&search_markup](const Request&) { return Response{.body = search_markup}; });

    auto window = TfrmMyBrowser::Create();
    window->set_default_size(1200, 900);
    window->show();
    window->FormShow();
    auto browser = MainWindowTestAccess::main_browser(*window);
    bench::load_page(*browser, heavy.url, 120s);
    testing_support::run_for(2s);
    if (!testing_support::xdo::focus(window->gobj()))
        throw std::runtime_error("the window did not become active");
    WebKitWebView* view = platform::web_view_of(*browser);
    bool missed = false;

    // The inspector's tick.
    auto& box = *MainWindowTestAccess::find<Gtk::CheckButton>(*window, "chkShowElementInfo");
    auto& tag = *MainWindowTestAccess::find<Gtk::Entry>(*window, "edElementTag");
    std::printf("%-36s %9s %9s %9s %9s  target: main thread p90 < %.0f ms\n", "inspector tick",
                "main p50", "main p90", "wall p50", "wall p90", kTickTargetMs);
    box.set_active(false);
    Figures idle = ticks(*window, kTicks);
    report_ticks("box unticked", idle, false);
    box.set_active(true);
    // A link in sight, the pointer on it.
    testing_support::page_eval(view, "document.links[5000].scrollIntoView({block: 'center'}), 0");
    testing_support::run_for(300ms);
    const std::string rect = testing_support::page_eval(
        view, "(r => Math.round(r.left + 5) + ',' + Math.round(r.top + r.height / 2))("
              "document.links[5000].getBoundingClientRect())");
    int x = 0;
    int y = 0;
    if (std::sscanf(rect.c_str(), "\"%d,%d\"", &x, &y) != 2)
        throw std::runtime_error("no place for the link: " + rect);
    testing_support::xdo::move(GTK_WIDGET(view), x, y);
    ticks(*window, 5);
    if (tag.get_text() != "A")
        throw std::runtime_error("the tick did not read the link: " + tag.get_text());
    missed = !report_ticks("pointer on a link (10,000-link page)", ticks(*window, kTicks), true) ||
             missed;
    // The body itself: its inner HTML is the whole page, in full.
    testing_support::page_eval(view, "document.body.style.paddingRight = '400px', 0");
    testing_support::run_for(300ms);
    testing_support::xdo::move(GTK_WIDGET(view),
                               gtk_widget_get_allocated_width(GTK_WIDGET(view)) - 150, y);
    ticks(*window, 3);
    if (tag.get_text() != "BODY")
        throw std::runtime_error("the tick did not read the body: " + tag.get_text());
    report_ticks("pointer on the body (whole page)", ticks(*window, 30), false);
    box.set_active(false);

    // The search.
    auto& search = *MainWindowTestAccess::find<Gtk::Entry>(*window, "edSearchAndHighlight");
    auto& status = *MainWindowTestAccess::find<Gtk::Label>(*window, "StatusPanel1");
    search.set_text("needle");
    std::vector<double> searches;
    double frozen = 0;
    for (int run = 0; run < kSearchRuns; ++run) {
        bench::load_page(*browser, site.url("/search.html"), 120s);
        testing_support::run_for(300ms);
        // The longest the window goes without its events handled: a 5 ms timer's largest gap.
        auto last = Clock::now();
        double gap = 0;
        sigc::connection beat = Glib::signal_timeout().connect(
            [&] {
                gap = std::max(gap, ms_since(last));
                last = Clock::now();
                return true;
            },
            5);
        last = Clock::now();
        const auto start = Clock::now();
        window->btnSearchAndHighlightClick();
        searches.push_back(ms_since(start));
        gap = std::max(gap, ms_since(last));
        beat.disconnect();
        frozen = std::max(frozen, gap);
        if (status.get_text() != std::to_string(kMatches) + " occurrences marked")
            throw std::runtime_error("the search marked otherwise: " + status.get_text());
    }
    const double search_median = bench::percentile(searches, 0.5);
    const double search_max = bench::percentile(searches, 1.0);
    const bool search_met = search_median < kSearchTargetMs && frozen < kFrozenTargetMs;
    missed = missed || !search_met;
    std::printf("\nsearch marking %d occurrences: %.1f ms median, %.1f ms max (target < %.0f ms);"
                " window's longest pause %.1f ms (target < %.0f ms) %s\n",
                kMatches, search_median, search_max, kSearchTargetMs, frozen, kFrozenTargetMs,
                search_met ? "ok" : "MISSED");
    window.reset();
    testing_support::run_for(200ms);
    return missed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    return bench::run_gtk_bench(
        argc, argv, "bench_extras", [] { return run(); }, "Zelvane Demo");
}
