// The URL cache: how long one lookup takes with the heavy page's 2,000 pictures and 20,000 other
// entries in the cache, and how much recording slows the heavy page's load. Runs under its own
// Xvfb when there is no display, with a private HOME; serves the page with the tests' server.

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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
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

bool all_cached(const std::vector<std::string>& urls) {
    std::string file;
    return std::all_of(urls.begin(), urls.end(),
                       [&](const std::string& url) { return platform::FindInUrlCache(url, file); });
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
    if (!testing_support::run_until([&] { return all_cached(urls); }, std::chrono::seconds(120)))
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

int run(int rounds) {
    bool missed = false;
    std::printf("URL cache benchmark (%d load rounds)\n\n", rounds);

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

    // Load time: recording and not, alternated, each run on fresh servers (fresh addresses: no
    // engine cache, every picture recorded anew). A recording run waits for its writes to end
    // before the next run starts.
    std::vector<double> recording;
    std::vector<double> plain;
    std::vector<double> ratios;
    std::vector<double> written_after;
    auto one_run = [&](bool record) {
        set_cache_megabytes(record ? 512 : 0);
        TestServer run_site{std::filesystem::path()};
        TestServer run_other{std::filesystem::path()};
        bench::HeavyPage run_page = bench::serve_heavy_page(run_site, run_other);
        double ms = 0;
        {
            Tab tab;
            auto start = Clock::now();
            ms = tab.load(run_page.url);
            if (record) {
                wait_cached(run_page.images);
                written_after.push_back(ms_since(start) - ms);
            }
        }
        testing_support::run_for(std::chrono::milliseconds(200));
        return ms;
    };
    one_run(true); // warm-up of both
    one_run(false);
    for (int round = 0; round < rounds; ++round) {
        bool record_first = round % 2 == 0;
        double first = one_run(record_first);
        double second = one_run(!record_first);
        double with = record_first ? first : second;
        double without = record_first ? second : first;
        recording.push_back(with);
        plain.push_back(without);
        ratios.push_back(with / without);
        std::printf("round %d: recording %8.1f ms, not recording %8.1f ms, ratio %.3f\n", round + 1,
                    with, without, with / without);
    }
    double median_with = bench::percentile(recording, 0.5);
    double median_without = bench::percentile(plain, 0.5);
    double ratio_of_medians = median_with / median_without;
    double median_ratio = bench::percentile(ratios, 0.5);
    bool met = ratio_of_medians <= kLoadRatioTarget && median_ratio <= kLoadRatioTarget;
    missed = missed || !met;
    std::printf("\n%-58s %10.1f ms\n", "heavy page load, recording (median)", median_with);
    std::printf("%-58s %10.1f ms\n", "heavy page load, not recording (median)", median_without);
    std::printf("%-58s %10.1f ms\n", "all pictures written, after the load ended (median)",
                bench::percentile(written_after, 0.5));
    std::printf("%-58s %10.3f  target <= %.2f %s\n", "ratio of the medians", ratio_of_medians,
                kLoadRatioTarget, ratio_of_medians <= kLoadRatioTarget ? "ok" : "MISSED");
    std::printf("%-58s %10.3f  target <= %.2f %s\n", "median of the per-round ratios", median_ratio,
                kLoadRatioTarget, median_ratio <= kLoadRatioTarget ? "ok" : "MISSED");
    std::fflush(stdout);
    return missed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
    return bench::run_gtk_bench(argc, argv, "bench_url_cache", [rounds] { return run(rounds); });
}
