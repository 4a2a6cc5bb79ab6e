// The Favorites menu over large folders: how long building its top level takes (enumerating,
// describing and sorting the entries), and how long the top level takes to open, from the click
// until the menu is drawn. Two folders: 5,000 entries of a well-kept Favorites folder, and the
// 12,000 favorites that a hostile bookmark file of unclosed links leaves in one folder. Then that
// file imported with the Import button of Organize Favorites: the import, and its tree read again.

#include "bench_env.h"
#include "shell_bench.h"

#include "menus/fav_menu.h"

#include "base/user_message.h"
#include "places/bookmark_html.h"
#include "places/organize_favorites_dialog.h"
#include "places/shell_folder.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/main.h>
#include <gtkmm/menubar.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

void write_url(const fs::path& file, int n) {
    std::ofstream(file) << "[InternetShortcut]\r\nURL=https://site" << n << ".example/page\r\n";
}

// 4,800 internet shortcuts and 200 folders (with a few favorites each).
void well_kept_folder(const fs::path& root) {
    for (int i = 0; i < 4800; ++i)
        write_url(root / ("Favorite site number " + std::to_string(i) + ".url"), i);
    for (int i = 0; i < 200; ++i) {
        auto folder = root / ("Folder " + std::to_string(i));
        fs::create_directory(folder);
        for (int j = 0; j < 3; ++j)
            write_url(folder / ("Inner " + std::to_string(j) + ".url"), j);
    }
}

// A file of 12,000 links whose <A> tags are never closed (680 KB): importing it leaves 12,000
// favorites in the Favorites folder itself.
std::string hostile_file() {
    std::string html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
    for (int i = 0; i < 12000; ++i)
        html += "<DT><A HREF=\"https://site" + std::to_string(i) + ".example/page/" +
                std::to_string(i) + "\">Page " + std::to_string(i) + "\n";
    return html;
}

// The messages an import shows, taken instead of shown.
struct QuietMessages : platform::UserMessages {
    void show(platform::MessageKind, const std::string&) override {}
    bool ask(const std::string&) override { return false; }
};

// Milliseconds of Organize Favorites' Import button on the file, the dialog shown over an empty
// Favorites folder: the import, the tree read again and drawn.
std::vector<double> organize_import(const fs::path& file, int runs) {
    const fs::path root = platform::FavoritesDirectory();
    QuietMessages quiet;
    platform::UserMessages* before = platform::SetUserMessages(&quiet);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        fs::remove_all(root);
        fs::create_directories(root);
        platform::OrganizeFavoritesDialog dialog(nullptr, root);
        dialog.ChooseBookmarkFile = [&](bool) { return std::optional<fs::path>(file); };
        dialog.show();
        while (Gtk::Main::events_pending())
            Gtk::Main::iteration(false);
        auto start = std::chrono::steady_clock::now();
        dialog.ImportClick();
        while (Gtk::Main::events_pending())
            Gtk::Main::iteration(false);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    platform::SetUserMessages(before);
    return times;
}

// Milliseconds from opening the item's menu, as a click does, until the menu has been drawn; the
// menu stays open.
double open_until_drawn(Gtk::MenuItem* item) {
    Gtk::Menu* submenu = item->get_submenu();
    bool drawn = false;
    auto connection = submenu->signal_draw().connect(
        [&](const Cairo::RefPtr<Cairo::Context>&) {
            drawn = true;
            return false;
        },
        false);
    // The loop must wake up to see the limit even when nothing happens.
    auto tick = Glib::signal_timeout().connect([] { return true; }, 50);
    auto start = std::chrono::steady_clock::now();
    // What a click on the top item does: its menu pops up below it.
    GdkEvent* click = gdk_event_new(GDK_BUTTON_PRESS);
    click->button.window = GDK_WINDOW(g_object_ref(item->get_window()->gobj()));
    click->button.button = 1;
    click->button.time = GDK_CURRENT_TIME;
    gdk_event_set_device(
        click, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_menu_popup_at_widget(submenu->gobj(), GTK_WIDGET(item->gobj()), GDK_GRAVITY_SOUTH_WEST,
                             GDK_GRAVITY_NORTH_WEST, click);
    gdk_event_free(click);
    auto limit = start + std::chrono::seconds(60);
    while (!drawn && std::chrono::steady_clock::now() < limit)
        Gtk::Main::iteration(true);
    tick.disconnect();
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    connection.disconnect();
    return drawn ? ms : -1;
}

void close_menu(Gtk::MenuItem* item) {
    item->get_submenu()->popdown();
    while (Gtk::Main::events_pending())
        Gtk::Main::iteration(false);
}

struct Figures {
    double build;
    double refresh;
    double open;
    double open_max;
    double inner; // the first sub-menu of the top level, opened
};

Figures measure(const char* what, std::size_t entries, int runs) {
    Gtk::Window window;
    Gtk::Box box(Gtk::ORIENTATION_VERTICAL);
    Gtk::MenuBar bar;
    window.set_default_size(800, 600);
    window.add(box);
    box.pack_start(bar, Gtk::PACK_SHRINK);
    for (const char* caption : {"File", "Edit", "View"})
        bar.append(*Gtk::make_managed<Gtk::MenuItem>(caption));
    std::unique_ptr<TFavoritesMenu> menu;
    auto fresh = [&] {
        menu.reset();
        menu = std::make_unique<TFavoritesMenu>(&window);
        menu->MainMenu = &bar;
        menu->Menupos = 4;
    };
    auto build = shell_bench::time_runs(runs, fresh, [&] { menu->BuildMenu(); });
    window.show_all();
    while (Gtk::Main::events_pending())
        Gtk::Main::iteration(false);
    auto refresh = shell_bench::time_runs(runs, nullptr, [&] { menu->RefreshMenu(); });
    std::vector<double> open;
    std::vector<double> inner;
    for (int run = 0; run < runs; ++run) {
        menu->RefreshMenu();
        open.push_back(open_until_drawn(menu->RootItem()));
        // The first item of the top level that opens a sub-menu: a folder, or a range of entries.
        for (Gtk::MenuItem* item : TShellMenu::SubItems(menu->RootItem()))
            if (auto* entry = dynamic_cast<TMenuItem*>(item); entry && entry->get_submenu()) {
                inner.push_back(open_until_drawn(entry));
                close_menu(entry);
                break;
            }
        close_menu(menu->RootItem());
    }
    if (menu->Entries().size() != entries)
        std::printf("%s: expected %zu entries, found %zu\n", what, entries, menu->Entries().size());
    Figures figures{bench::percentile(build, 0.5), bench::percentile(refresh, 0.5),
                    bench::percentile(open, 0.5), bench::percentile(open, 1.0),
                    inner.empty() ? 0 : bench::percentile(inner, 0.5)};
    std::printf("favorites, %s (%zu entries): BuildMenu median %.1f ms, RefreshMenu median %.1f "
                "ms; the top level opened and drawn in median %.1f ms, max %.1f ms; its first "
                "sub-menu in median %.1f ms\n",
                what, menu->Entries().size(), figures.build, figures.refresh, figures.open,
                figures.open_max, figures.inner);
    menu.reset();
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    bench::ensure_display();
    bench::PrivateHome home;
    Gtk::Main kit(argc, argv, false);
    const fs::path root = platform::FavoritesDirectory();

    well_kept_folder(root);
    Figures kept = measure("a well-kept folder", 5000, 11);
    fs::remove_all(root);
    fs::create_directories(root);
    const std::string html = hostile_file();
    platform::ImportBookmarks(html, root);
    Figures hostile = measure("after a hostile import", 12000, 5);

    const fs::path file = fs::path(std::getenv("HOME")) / "links-never-closed.html";
    std::ofstream(file, std::ios::binary) << html;
    auto organize = organize_import(file, 3);
    std::printf("Organize Favorites, Import of %.0f KB of links never closed (12,000 favorites): "
                "median %.0f ms, max %.0f ms (the import, the tree read again and drawn)\n",
                static_cast<double>(html.size()) / 1024, bench::percentile(organize, 0.5),
                bench::percentile(organize, 1.0));

    bool met = kept.build < 100 && kept.open < 100 && hostile.open < 100;
    std::printf("favorites: BuildMenu of 5,000 entries %.1f ms (target < 100 ms); the top level "
                "opens in %.1f ms with 5,000 entries and in %.1f ms with 12,000 (target < 100 "
                "ms)\n",
                kept.build, kept.open, hostile.open);
    return met ? 0 : 1;
}
