// Timings taken inside the program: the main window's start-up phases, GO to the page's
// document complete, one synchronous document call, and the CPU a wait uses while a page is slow
// to answer. Runs under its own Xvfb when there is no display, with a private HOME.

#include "gtk_bench.h"

#include "app/main_window.h"
#include "engine/html_document.h"
#include "support/main_loop.h"
#include "support/test_server.h"
#include "support/window_access.h"
#include "wbfuncs/wbfuncs.h"

#include <gtkmm/main.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::Response;
using testing_support::TestServer;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

constexpr int kGoRuns = 15;
constexpr int kCalls = 1000;
constexpr auto kSlowAnswer = std::chrono::seconds(5);

struct Row {
    std::string what;
    double value;
    std::string unit;
    std::string target; // empty: for information
    bool met = true;
};

void print_table(const std::vector<Row>& rows) {
    std::printf("\n%-52s %12s  %-10s %s\n", "figure", "value", "target", "");
    for (const Row& r : rows) {
        std::printf("%-52s %9.3f %-3s %-10s %s\n", r.what.c_str(), r.value, r.unit.c_str(),
                    r.target.c_str(), r.target.empty() ? "" : (r.met ? "ok" : "MISSED"));
    }
    std::fflush(stdout);
}

// Runs `action` and returns the milliseconds until the browser's top document next completes.
template <typename Action>
double time_to_document_complete(const std::shared_ptr<TWebbrowser>& browser, Action action) {
    bool done = false;
    Clock::time_point finished;
    sigc::connection c = browser->DocumentComplete.connect(
        [&](platform::WebBrowser& sender, const platform::Dispatch& from, const std::string&) {
            if (&from != &sender.ControlInterface() || done)
                return;
            finished = Clock::now();
            done = true;
        });
    const auto start = Clock::now();
    action();
    bool completed = testing_support::run_until([&] { return done; }, std::chrono::seconds(30));
    c.disconnect();
    if (!completed)
        throw std::runtime_error("the page did not complete in 30 s");
    return std::chrono::duration<double, std::milli>(finished - start).count();
}

std::vector<double> time_go(TfrmMyBrowser& window, const std::string& base) {
    std::vector<double> times;
    for (int i = 0; i < kGoRuns; ++i) {
        auto browser = std::dynamic_pointer_cast<TWebbrowser>(window.GetActiveBrowser());
        // A new query each time, so that no run is a reload of the one before.
        MainWindowTestAccess::find<Gtk::Entry>(window, "edURL")
            ->set_text(base + "?run=" + std::to_string(i));
        times.push_back(time_to_document_complete(browser, [&] { window.btnGoClick(); }));
        // Let the late work of the load (cache records, painting) pass before the next run.
        testing_support::run_for(std::chrono::milliseconds(300));
    }
    return times;
}

int run() {
    TestServer server(ZELVANE_BENCH_PAGES_DIR);
    server.route("/slow.html", [](const testing_support::Request&) {
        return Response{.body = "<!DOCTYPE html><title>Slow</title><p>At last.</p>",
                        .delay = kSlowAnswer};
    });
    std::vector<Row> rows;

    // Start-up phases, for finding where start-up time goes. Create() already asks for the home
    // page; the last figure runs from the start of Create() to that page's DocumentComplete.
    auto start = Clock::now();
    auto window = TfrmMyBrowser::Create();
    rows.push_back({"start-up: TfrmMyBrowser::Create()", ms_since(start), "ms", ""});
    auto shown = Clock::now();
    window->show();
    window->FormShow();
    rows.push_back({"start-up: show() and FormShow()", ms_since(shown), "ms", ""});
    testing_support::run_until([&] {
        return MainWindowTestAccess::main_browser(*window)->ReadyState() ==
                   platform::READYSTATE_COMPLETE &&
               !MainWindowTestAccess::main_browser(*window)->Busy();
    });
    rows.push_back({"start-up: Create() to home page complete", ms_since(start), "ms", ""});
    testing_support::run_for(std::chrono::milliseconds(500));

    // (a) GO to the top document's DocumentComplete.
    const std::string file_page = std::string("file://") + ZELVANE_BENCH_PAGES_DIR + "/start.html";
    auto http_go = time_go(*window, server.url("/start.html"));
    auto file_go = time_go(*window, file_page);
    rows.push_back({"GO -> DocumentComplete, http://127.0.0.1 (median)",
                    bench::percentile(http_go, 0.5), "ms", ""});
    rows.push_back({"GO -> DocumentComplete, http://127.0.0.1 (p90)",
                    bench::percentile(http_go, 0.9), "ms", ""});
    rows.push_back(
        {"GO -> DocumentComplete, file:// (median)", bench::percentile(file_go, 0.5), "ms", ""});
    rows.push_back(
        {"GO -> DocumentComplete, file:// (p90)", bench::percentile(file_go, 0.9), "ms", ""});

    // (b) One synchronous document call.
    auto browser = window->GetActiveBrowser();
    platform::HTMLDocument document(browser->channel());
    for (int i = 0; i < 20; ++i)
        document.readyState();
    std::vector<double> calls;
    calls.reserve(kCalls);
    std::string state;
    for (int i = 0; i < kCalls; ++i) {
        auto t = Clock::now();
        state = document.readyState();
        calls.push_back(ms_since(t));
    }
    if (state != "complete")
        std::cerr << "readyState answered \"" << state << "\"\n";
    const double call_median = bench::percentile(calls, 0.5);
    const double call_p90 = bench::percentile(calls, 0.9);
    rows.push_back({"document call readyState (median of 1000)", call_median, "ms", "< 1 ms",
                    call_median < 1.0});
    rows.push_back({"document call readyState (p90)", call_p90, "ms", "< 1 ms", call_p90 < 1.0});
    rows.push_back({"document call readyState (max)", bench::percentile(calls, 1.0), "ms", ""});

    // (c) CPU while NavigateAndWait sits on a page that answers after 5 s.
    testing_support::run_for(std::chrono::milliseconds(1500));
    const double own_before = bench::own_cpu_seconds();
    const double tree_before = bench::tree_cpu_seconds();
    start = Clock::now();
    wbfuncs::NavigateAndWait(browser, server.url("/slow.html"));
    const double wall = ms_since(start) / 1000.0;
    const double own = bench::own_cpu_seconds() - own_before;
    const double tree = bench::tree_cpu_seconds() - tree_before;
    const double own_percent = 100.0 * own / wall;
    rows.push_back({"NavigateAndWait on a 5 s page: wall time", wall * 1000.0, "ms", ""});
    rows.push_back(
        {"  CPU of the UI process (RUSAGE_SELF)", own_percent, "%", "< 5 %", own_percent < 5.0});
    rows.push_back({"  CPU of the whole process tree", 100.0 * tree / wall, "%", ""});
    if (browser->LocationURL() != server.url("/slow.html"))
        std::cerr << "the slow page did not arrive: " << browser->LocationURL() << '\n';

    print_table(rows);
    window.reset();
    testing_support::run_for(std::chrono::milliseconds(200));
    bool missed = false;
    for (const Row& r : rows)
        missed = missed || !r.met;
    return missed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    return bench::run_gtk_bench(
        argc, argv, "bench_in_process", [] { return run(); }, "Zelvane Demo");
}
