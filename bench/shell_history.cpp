// The History menu over 100,000 visits: the top level (the day and week groups that hold visits)
// and the list of one day's sites, as the menu fills them. Also the cost of recording one visit.

#include "bench_env.h"
#include "shell_bench.h"

#include "menus/history_menu.h"

#include "places/history_folder.h"
#include "places/history_store.h"

#include <gtkmm/main.h>
#include <gtkmm/menubar.h>

#include <chrono>
#include <cstdio>
#include <random>

// Fills a store with synthetic visits, points the menu's history source at it, then times the
// menu's own calls without showing a window, so the figures cover filling the menus and not
// drawing them.
int main(int argc, char** argv) {
    bench::ensure_display();
    bench::PrivateHome home;
    Gtk::Main kit(argc, argv, false);

    // 100,000 visits spread over the 20 days before a clock that stands at the end of today,
    // to 1,000 sites of 50 pages each: a whole day holds about 5,000 visits of every site.
    constexpr int kVisits = 100'000;
    constexpr int kSites = 1000;
    // Microseconds in a day. The 64-bit operand is needed because 86,400 * 1,000,000 is 8.64e10,
    // too large for a 32-bit int.
    constexpr std::int64_t kDay = std::int64_t{86'400} * 1'000'000;
    g_autoptr(GDateTime) local = g_date_time_new_now_local();
    g_autoptr(GDateTime) evening =
        g_date_time_new_local(g_date_time_get_year(local), g_date_time_get_month(local),
                              g_date_time_get_day_of_month(local), 23, 59, 0);
    const std::int64_t now = g_date_time_to_unix(evening) * 1'000'000;

    platform::HistoryStore store(std::filesystem::path(g_get_user_data_dir()) / "bench.sqlite",
                                 3650);
    // The fixed seed gives the same sites, pages and ages on each run; only the clock they are
    // counted back from moves.
    std::mt19937_64 random(42);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kVisits; ++i) {
        int site = static_cast<int>(random() % kSites);
        int page = static_cast<int>(random() % 50);
        std::string url =
            "https://site" + std::to_string(site) + ".example/page" + std::to_string(page);
        // The age is from 0 to just under 20 days, so no visit is later than `now`. Visits arrive
        // in random time order, not oldest first.
        store.AddVisit(url, "Page " + std::to_string(page) + " of site " + std::to_string(site),
                       now - static_cast<std::int64_t>(random() % (20 * kDay)));
    }
    std::chrono::duration<double, std::micro> recording = std::chrono::steady_clock::now() - start;
    // Both lambdas refer to locals of main, so the source is replaced before `store` goes out of
    // scope.
    platform::SetHistorySource(
        {[&]() -> platform::HistoryStore& { return store; }, [&] { return now; }});

    Gtk::MenuBar bar;
    for (const char* caption : {"File", "Edit", "View"})
        bar.append(*Gtk::make_managed<Gtk::MenuItem>(caption));
    THistoryMenu menu(nullptr);
    menu.MainMenu = &bar;
    menu.Menupos = 4;
    menu.BuildMenu();
    constexpr int kRuns = 11;
    auto open_root = [&] { menu.SubmenuOpening(menu.RootItem()); };
    // With no prepare step, the refresh counts towards the top level's figure; for the day's list
    // below it runs untimed.
    auto top = shell_bench::time_runs(kRuns, nullptr, [&] {
        menu.RefreshMenu();
        open_root();
    });
    std::size_t groups = menu.Entries().size();
    Gtk::MenuItem* today = nullptr;
    auto day = shell_bench::time_runs(
        kRuns,
        [&] {
            menu.RefreshMenu();
            open_root();
            // Fetched again in each run, after the refresh, rather than keeping an item from the
            // run before. The last run's item stays in use below, where its filled sub-menu gives
            // the site count and the site to open.
            today = TShellMenu::SubItems(menu.RootItem()).front();
        },
        [&] { menu.SubmenuOpening(today); });
    std::size_t sites = TShellMenu::SubItems(today).size() - 1; // less the placeholder
    Gtk::MenuItem* site = TShellMenu::SubItems(today).back();
    auto pages = shell_bench::time_runs(1, nullptr, [&] { menu.SubmenuOpening(site); });

    double top_ms = bench::percentile(top, 0.5);
    double day_ms = bench::percentile(day, 0.5);
    std::printf("history, %d visits: recording one visit %.1f us on average\n", kVisits,
                recording.count() / kVisits);
    std::printf("history, %d visits: top level (%zu groups) median %.2f ms, max %.2f ms "
                "(target < 50 ms)\n",
                kVisits, groups, top_ms, bench::percentile(top, 1.0));
    std::printf("history, %d visits: one day's site list (%zu sites) median %.1f ms, max %.1f ms "
                "(target < 100 ms)\n",
                kVisits, sites, day_ms, bench::percentile(day, 1.0));
    std::printf("history, %d visits: one site's pages of that day %.1f ms\n", kVisits,
                pages.front());
    platform::SetHistorySource({});
    // Only the two medians decide the exit status; the recording and single-site figures are just
    // printed.
    return top_ms < 50 && day_ms < 100 ? 0 : 1;
}
