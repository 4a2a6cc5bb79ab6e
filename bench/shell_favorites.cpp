// The Favorites menu over a folder of 5,000 entries: how long building its top level takes
// (enumerating, describing and sorting the entries), and what opening the menu adds (making the
// menu items).

#include "bench_env.h"
#include "shell_bench.h"

#include "menus/fav_menu.h"

#include "places/shell_folder.h"

#include <gtkmm/main.h>
#include <gtkmm/menubar.h>

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    bench::ensure_display(argc, argv);
    bench::PrivateHome home;
    Gtk::Main kit(argc, argv, false);

    // 4,800 internet shortcuts and 200 folders (with a few favorites each) at the top level.
    constexpr int kEntries = 5000;
    constexpr int kFolders = 200;
    const std::filesystem::path root = platform::FavoritesDirectory();
    auto write_url = [](const std::filesystem::path& file, int n) {
        std::ofstream(file) << "[InternetShortcut]\r\nURL=https://site" << n << ".example/page\r\n";
    };
    for (int i = 0; i < kEntries - kFolders; ++i)
        write_url(root / ("Favorite site number " + std::to_string(i) + ".url"), i);
    for (int i = 0; i < kFolders; ++i) {
        auto folder = root / ("Folder " + std::to_string(i));
        std::filesystem::create_directory(folder);
        for (int j = 0; j < 3; ++j)
            write_url(folder / ("Inner " + std::to_string(j) + ".url"), j);
    }

    Gtk::MenuBar bar;
    for (const char* caption : {"File", "Edit", "View"})
        bar.append(*Gtk::make_managed<Gtk::MenuItem>(caption));
    std::unique_ptr<TFavoritesMenu> menu;
    auto fresh = [&] {
        menu.reset();
        menu = std::make_unique<TFavoritesMenu>(nullptr);
        menu->MainMenu = &bar;
        menu->Menupos = 4;
    };
    constexpr int kRuns = 11;
    auto build = shell_bench::time_runs(kRuns, fresh, [&] { menu->BuildMenu(); });
    auto refresh = shell_bench::time_runs(kRuns, nullptr, [&] { menu->RefreshMenu(); });
    auto open = shell_bench::time_runs(
        kRuns, [&] { menu->RefreshMenu(); }, [&] { menu->SubmenuOpening(menu->RootItem()); });
    if (menu->Entries().size() != kEntries) {
        std::printf("expected %d entries, found %zu\n", kEntries, menu->Entries().size());
        return 1;
    }
    double built = bench::percentile(build, 0.5);
    std::printf("favorites, %d entries: top level built (BuildMenu) median %.1f ms, max %.1f ms "
                "(target < 100 ms)\n",
                kEntries, built, bench::percentile(build, 1.0));
    std::printf("favorites, %d entries: RefreshMenu median %.1f ms\n", kEntries,
                bench::percentile(refresh, 0.5));
    std::printf("favorites, %d entries: first opening makes the menu items, median %.1f ms\n",
                kEntries, bench::percentile(open, 0.5));
    menu.reset();
    return built < 100 ? 0 : 1;
}
