// The URL cache: how long one lookup takes with the heavy page's 2,000 pictures and 20,000 other
// entries in the cache, and what recording costs the heavy page's load: the time to the load and
// the CPU time of the whole process tree (this process, the web, network and sandbox processes).
// Runs under its own Xvfb when there is no display, with a private HOME; serves the page with the
// tests' server.

#include "gtk_bench.h"
#include "heavy_page.h"

#include "base/settings.h"
#include "engine/url_cache_lookup.h"
#include "engine/web_browser.h"
#include "support/main_loop.h"
#include "support/test_server.h"
#include "url_cache/url_cache.h"

#include <glib.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::TestServer;

constexpr int kOtherEntries = 20'000;
constexpr double kLookupTargetUs = 50;
constexpr double kLoadRatioTarget = 1.05;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void set_cache_megabytes(int megabytes) {
    platform::Settings s = platform::settings();
    s.url_cache_mb = megabytes;
    platform::save_settings(s);
}

std::size_t count_cached(const std::vector<std::string>& urls) {
    std::string file;
    return static_cast<std::size_t>(
        std::count_if(urls.begin(), urls.end(),
                      [&](const std::string& url) { return platform::FindInUrlCache(url, file); }));
}

// One browser in a shown window, for one load.
struct Tab {
    std::shared_ptr<platform::WebBrowser> browser = platform::WebBrowser::create();
    Gtk::Window window;
    Tab() {
        window.set_default_size(1000, 800);
        window.add(browser->widget());
        window.show_all();
    }
    ~Tab() { browser->Close(); }

    // Milliseconds from Navigate until the page and its frames and pictures have loaded.
    double load(const std::string& url) {
        auto start = Clock::now();
        browser->Navigate(url);
        bool done = testing_support::run_until(
            [&] {
                return browser->ReadyState() == platform::READYSTATE_COMPLETE && !browser->Busy();
            },
            std::chrono::seconds(120));
        if (!done)
            throw std::runtime_error("the heavy page did not load in 120 s");
        return ms_since(start);
    }
};

// Waits until every address is in the cache; the milliseconds that took.
double wait_cached(const std::vector<std::string>& urls) {
    auto start = Clock::now();
    if (!testing_support::run_until([&] { return count_cached(urls) == urls.size(); },
                                    std::chrono::seconds(120)))
        throw std::runtime_error("the URL cache did not record the page in 120 s");
    return ms_since(start);
}

struct Timings {
    double p50;
    double p90;
    double max;
};

Timings lookups_us(const std::vector<std::string>& urls, bool expect_found) {
    std::vector<double> times;
    times.reserve(urls.size());
    std::string file;
    for (const std::string& url : urls) {
        auto start = Clock::now();
        bool found = platform::FindInUrlCache(url, file);
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        if (found != expect_found)
            throw std::runtime_error("unexpected lookup answer for " + url);
    }
    return {bench::percentile(times, 0.5), bench::percentile(times, 0.9),
            bench::percentile(times, 1.0)};
}

// Lookups: false when a target was missed.
bool lookups() {
    bool missed = false;

    // Lookups: the heavy page's pictures recorded as a view loads them, then 20,000 others.
    set_cache_megabytes(512);
    TestServer site{std::filesystem::path()};
    TestServer other{std::filesystem::path()};
    bench::HeavyPage page = bench::serve_heavy_page(site, other);
    {
        Tab tab;
        tab.load(page.url);
        wait_cached(page.images);
    }
    std::vector<std::string> others;
    {
        std::string body(300, 'x');
        g_autoptr(GBytes) bytes = g_bytes_new(body.data(), body.size());
        for (int i = 0; i < kOtherEntries; ++i) {
            others.push_back("https://other" + std::to_string(i % 97) + ".example/assets/" +
                             std::to_string(i) + "/script.js?v=" + std::to_string(i * 7));
            platform::url_cache().Record(others.back(), "text/javascript", bytes,
                                         512LL * 1024 * 1024);
        }
        auto start = Clock::now();
        wait_cached({others.back()});
        std::printf("%-58s %10.1f ms\n", "writing 20,000 small entries (after queueing)",
                    ms_since(start));
    }
    std::vector<std::string> misses;
    for (const std::string& url : page.images)
        misses.push_back(url + "?missing");
    std::vector<std::string> some_others(others.begin(), others.begin() + 2000);

    std::printf("\n%-34s %10s %10s %10s  %s\n", "lookup (us, 2,000 each)", "p50", "p90", "max",
                "target p90 < 50 us");
    struct Set {
        const char* what;
        const std::vector<std::string>* urls;
        bool found;
    } sets[] = {{"heavy page's pictures (found)", &page.images, true},
                {"other entries (found)", &some_others, true},
                {"not in the cache", &misses, false}};
    lookups_us(page.images, true); // warm-up
    for (const Set& set : sets) {
        Timings t = lookups_us(*set.urls, set.found);
        bool met = t.p90 < kLookupTargetUs;
        missed = missed || !met;
        std::printf("%-34s %10.2f %10.2f %10.2f  %s\n", set.what, t.p50, t.p90, t.max,
                    met ? "ok" : "MISSED");
    }
    {
        auto start = Clock::now();
        platform::UrlCache::Enumeration entries(platform::url_cache());
        int count = 0;
        for (platform::UrlCacheEntry entry; entries.Next(entry);)
            ++count;
        std::printf("\n%-58s %10.1f ms\n",
                    ("enumerating all " + std::to_string(count) + " entries").c_str(),
                    ms_since(start));
    }

    return !missed;
}

std::string machine_load() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    std::string five;
    in >> one >> five;
    return one + " (1 min), " + five + " (5 min)";
}

// Serves the heavy page from a thread of its own, as a server in another process would: the
// browser's main thread is not also the server's, so what the browser does there does not slow
// the answers.
class ServerThread {
public:
    static constexpr const char* kName = "bench-server";

    explicit ServerThread(bool keep_alive)
        : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
        thread_ = std::thread([this] {
            // Its work is the server's, not the browser's: the figures leave it out by its name.
            pthread_setname_np(pthread_self(), kName);
            g_main_context_push_thread_default(context_);
            g_main_loop_run(loop_);
            g_main_context_pop_thread_default(context_);
        });
        call([this, keep_alive] {
            site_ = std::make_unique<TestServer>(std::filesystem::path());
            other_ = std::make_unique<TestServer>(std::filesystem::path());
            page_ = bench::serve_heavy_page(*site_, *other_, keep_alive);
        });
    }
    ~ServerThread() {
        call([this] {
            site_.reset();
            other_.reset();
        });
        g_main_loop_quit(loop_);
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    const bench::HeavyPage& page() const { return page_; }
    int request_count(const std::string& path) {
        int count = 0;
        call([&] { count = site_->request_count(path); });
        return count;
    }

private:
    // Runs `work` on the server's thread and waits for it.
    void call(const std::function<void()>& work) {
        std::promise<void> done;
        struct Call {
            const std::function<void()>* work;
            std::promise<void>* done;
        } c{&work, &done};
        g_main_context_invoke(
            context_,
            [](gpointer data) -> gboolean {
                auto* c = static_cast<Call*>(data);
                (*c->work)();
                c->done->set_value();
                return G_SOURCE_REMOVE;
            },
            &c);
        done.get_future().wait();
    }

    GMainContext* context_;
    GMainLoop* loop_;
    std::thread thread_;
    std::unique_ptr<TestServer> site_;
    std::unique_ptr<TestServer> other_;
    bench::HeavyPage page_;
};

// The parts of the tree that the figures name: the program's process with its children, the
// cache's worker, the web processes, the network process, and the rest (the sandbox's helpers).
const char* const kParts[] = {"ui", "worker", "web", "network", "other"};
constexpr std::size_t kPartCount = std::size(kParts);
using PartSeconds = std::array<double, kPartCount>;

struct TreeCpu {
    double total = 0;
    PartSeconds parts{};
};

TreeCpu tree_cpu() {
    const bench::CpuParts cpu = bench::tree_cpu_parts({"urlcache"}, {ServerThread::kName});
    TreeCpu out{cpu.total, {}};
    for (const auto& [name, seconds] : cpu.parts) {
        std::size_t part = name == "self"              ? 0
                           : name == "urlcache"        ? 1
                           : name == "WebKitWebProces" ? 2
                           : name == "WebKitNetworkPr" ? 3
                                                       : 4;
        out.parts[part] += seconds;
    }
    return out;
}

TreeCpu operator-(const TreeCpu& a, const TreeCpu& b) {
    TreeCpu d{a.total - b.total, {}};
    for (std::size_t i = 0; i < kPartCount; ++i)
        d.parts[i] = a.parts[i] - b.parts[i];
    return d;
}

// One load of a fresh copy of the heavy page.
struct Run {
    double load_ms = 0;     // Navigate until the page, its frames and its pictures have loaded
    double cpu_load_s = 0;  // the tree's CPU time over that
    double cpu_s = 0;       // the tree's CPU time until the copies are written and it is quiet
    PartSeconds parts{};    // that by part
    double written_ms = 0;  // recording: until every picture is found, after the load
    bool all_named = false; // recording: every picture found right after the load
};

// Empties the URL cache, as Delete Cached Files does.
void empty_cache() {
    bool done = false;
    platform::url_cache().Clear([&done] { done = true; });
    if (!testing_support::run_until([&done] { return done; }, std::chrono::seconds(60)))
        throw std::runtime_error("the URL cache was not emptied in 60 s");
}

// Recording or not, on fresh servers (fresh addresses: nothing from the engine's cache, every
// picture recorded anew), into an empty URL cache unless `grow_cache`: with the copies of every
// earlier run kept (2,000 more a round), the recording runs' loads grew slower round by round.
Run one_run(bool record, bool keep_alive, bool grow_cache = false) {
    if (!grow_cache)
        empty_cache();
    set_cache_megabytes(record ? 512 : 0);
    ServerThread server(keep_alive);
    const bench::HeavyPage& run_page = server.page();
    Run run;
    {
        Tab tab;
        // Whatever the view's start left to do is not the load's.
        testing_support::run_for(std::chrono::milliseconds(300));
        const TreeCpu before = tree_cpu();
        auto start = Clock::now();
        run.load_ms = tab.load(run_page.url);
        run.cpu_load_s = (tree_cpu() - before).total;
        // Both look every picture up right after the load, as the Images view does: the
        // difference between them is the recording's alone. Recording, each lookup finds its
        // copy (it waits for those on their way); not recording, none does.
        const std::size_t found = count_cached(run_page.images);
        if (record) {
            run.all_named = found == run_page.images.size();
            run.written_ms = ms_since(start) - run.load_ms;
        } else if (found != 0) {
            throw std::runtime_error("the URL cache kept copies while it was off");
        }
        // The same quiet time after either: what the page still does after its load counts alike.
        testing_support::run_for(std::chrono::milliseconds(300));
        const TreeCpu all = tree_cpu() - before;
        run.cpu_s = all.total;
        run.parts = all.parts;
        for (const std::string& url : run_page.images)
            if (server.request_count(url.substr(url.find("/heavy/"))) != 1)
                throw std::runtime_error("a picture was asked for more than once: " + url);
    }
    testing_support::run_for(std::chrono::milliseconds(200));
    return run;
}

// The median of the values, and the ranks around it that hold the true median with 95 %
// confidence (the binomial interval of order statistics): how far the median can be trusted.
struct Median {
    double value;
    double low;
    double high;
};

Median median_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const double n = double(values.size());
    const double half_width = 0.98 * std::sqrt(n); // 1.96 * sqrt(n) / 2
    auto at = [&](double rank) {
        auto i = static_cast<std::size_t>(std::clamp(std::round(rank), 1.0, n));
        return values[i - 1];
    };
    return {bench::percentile(values, 0.5), at(n / 2 - half_width), at(n / 2 + 1 + half_width)};
}

// Recording against not, in interleaved rounds (which comes first alternates): false when a target
// was missed.
bool loads(int rounds, bool keep_alive, bool grow_cache) {
    std::printf("\nheavy page, recording (on) against not (off)%s%s; machine load %s\n",
                keep_alive ? ", second origin kept alive" : "",
                grow_cache ? ", the cache growing" : "", machine_load().c_str());
    one_run(true, keep_alive, grow_cache); // warm-up of both
    one_run(false, keep_alive, grow_cache);
    std::vector<Run> on;
    std::vector<Run> off;
    std::vector<double> time_ratios;
    std::vector<double> cpu_load_ratios;
    std::vector<double> cpu_ratios;
    bool all_named = true;
    std::printf("%-6s %21s %21s %21s %8s\n", "round", "load ms on/off", "CPU s to load on/off",
                "CPU s in all on/off", "written");
    for (int round = 0; round < rounds; ++round) {
        bool record_first = round % 2 == 0;
        Run first = one_run(record_first, keep_alive, grow_cache);
        Run second = one_run(!record_first, keep_alive, grow_cache);
        const Run& with = record_first ? first : second;
        const Run& without = record_first ? second : first;
        on.push_back(with);
        off.push_back(without);
        all_named = all_named && with.all_named;
        time_ratios.push_back(with.load_ms / without.load_ms);
        cpu_load_ratios.push_back(with.cpu_load_s / without.cpu_load_s);
        cpu_ratios.push_back(with.cpu_s / without.cpu_s);
        std::printf("%-6d %10.0f %10.0f %10.2f %10.2f %10.2f %10.2f %5.0f ms\n", round + 1,
                    with.load_ms, without.load_ms, with.cpu_load_s, without.cpu_load_s, with.cpu_s,
                    without.cpu_s, with.written_ms);
        std::fflush(stdout);
    }
    auto median = [](const std::vector<Run>& runs, auto value) {
        std::vector<double> values;
        values.reserve(runs.size());
        for (const Run& run : runs)
            values.push_back(value(run));
        return bench::percentile(values, 0.5);
    };
    std::printf("\n%-38s %9s %9s %16s %15s\n", "medians", "on", "off", "per-round ratio",
                "95 % interval");
    bool met = true;
    struct Figure {
        const char* what;
        double Run::*field;
        const std::vector<double>& ratios;
    } figures[] = {{"time to the load (ms)", &Run::load_ms, time_ratios},
                   {"tree CPU to the load (s)", &Run::cpu_load_s, cpu_load_ratios},
                   {"tree CPU with the copies written (s)", &Run::cpu_s, cpu_ratios}};
    for (const Figure& f : figures) {
        const Median ratio = median_of(f.ratios);
        bool ok = ratio.value <= kLoadRatioTarget;
        met = met && ok;
        auto field = [&f](const Run& run) { return run.*f.field; };
        std::printf("%-38s %9.2f %9.2f %16.3f %7.3f-%.3f  target <= %.2f %s\n", f.what,
                    median(on, field), median(off, field), ratio.value, ratio.low, ratio.high,
                    kLoadRatioTarget, ok ? "ok" : "MISSED");
    }
    // Where the CPU time with the copies written goes, for information.
    for (std::size_t part = 0; part < kPartCount; ++part) {
        auto seconds = [part](const Run& run) { return run.parts[part]; };
        std::vector<double> differences;
        for (std::size_t i = 0; i < on.size(); ++i)
            differences.push_back(on[i].parts[part] - off[i].parts[part]);
        const Median difference = median_of(differences);
        std::printf("  %-36s %9.3f %9.3f %+16.3f %+7.3f-%+.3f  s\n",
                    (std::string("of which ") + kParts[part]).c_str(), median(on, seconds),
                    median(off, seconds), difference.value, difference.low, difference.high);
    }
    std::printf("%-38s %9.0f ms\n", "all pictures found, after the load",
                median(on, [](const Run& run) { return run.written_ms; }));
    std::printf("%-38s %9s\n", "every picture found right after each load",
                all_named ? "yes" : "NO (MISSED)");
    std::printf("machine load at the end %s\n", machine_load().c_str());
    std::fflush(stdout);
    return met && all_named;
}

} // namespace

// --runs N: rounds of loads (100 by default). --loads-only: no lookups. --one on|off: a single
// load, recording or not, and nothing else (for a profiler). --keep-alive: the heavy page's second
// origin keeps its connections open (libsoup's spin over them, see heavy_page.h). --grow-cache:
// each run records into the cache as the runs before left it.
int main(int argc, char** argv) {
    int rounds = 100;
    bool with_lookups = true;
    bool keep_alive = false;
    bool grow_cache = false;
    std::string one;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--loads-only") == 0)
            with_lookups = false;
        else if (std::strcmp(argv[i], "--keep-alive") == 0)
            keep_alive = true;
        else if (std::strcmp(argv[i], "--grow-cache") == 0)
            grow_cache = true;
        else if (std::strcmp(argv[i], "--one") == 0 && i + 1 < argc)
            one = argv[++i];
        else {
            // A run takes minutes: a mistyped option must not start one.
            std::cerr << "usage: bench_url_cache [--runs N] [--loads-only] [--keep-alive] "
                         "[--grow-cache] [--one on|off]\n";
            return 2;
        }
    }
    return bench::run_gtk_bench(argc, argv, "bench_url_cache", [&] {
        if (!one.empty()) {
            Run run = one_run(one == "on", keep_alive);
            std::printf(
                "one load, recording %s: %.0f ms, tree CPU %.2f s to the load, %.2f s in all (",
                one.c_str(), run.load_ms, run.cpu_load_s, run.cpu_s);
            for (std::size_t part = 0; part < kPartCount; ++part)
                std::printf("%s%s %.2f", part ? ", " : "", kParts[part], run.parts[part]);
            std::printf(")\n");
            return 0;
        }
        std::printf("URL cache benchmark (%d load rounds)\n\n", rounds);
        bool met = with_lookups ? lookups() : true;
        met = loads(rounds, keep_alive, grow_cache) && met;
        return met ? 0 : 1;
    });
}
