// The History and Favorites menus in the main window: choosing an entry opens it in the active
// tab, and Ctrl+D files the active page.

#include "app_fixture.h"
#include "support/folders.h"
#include "support/xdo.h"

#include "places/add_favorite_dialog.h"
#include "places/shell_folder.h"

namespace testing_support {
namespace {

using namespace std::chrono_literals;

TMenuItem* item_named(Gtk::MenuItem* parent, const std::string& caption) {
    for (Gtk::MenuItem* sub : TShellMenu::SubItems(parent))
        if (auto* item = dynamic_cast<TMenuItem*>(sub); item && item->Caption() == caption)
            return item;
    return nullptr;
}

TEST_F(AppTest, ChosenFavoriteOpensInTheActiveTab) {
    write_url(platform::FavoritesDirectory() / "Tools" / "Page B.url", server.url("/page_b.html"));
    TFavoritesMenu& menu = MainWindowTestAccess::favorites_menu(*window);
    menu.RefreshMenu();
    menu.SubmenuOpening(menu.RootItem());
    TMenuItem* tools = item_named(menu.RootItem(), "Tools");
    ASSERT_TRUE(tools);
    menu.SubmenuOpening(tools);
    ASSERT_TRUE(item_named(tools, "Page B"));
    item_named(tools, "Page B")->activate();
    EXPECT_TRUE(run_until([&] {
        return main_browser()->LocationURL() == server.url("/page_b.html") &&
               !main_browser()->Busy();
    }));
    // "Add to Favorites" of the menu has no browser to take the page from.
    item_named(menu.RootItem(), "Add to Favorites")->activate();
    EXPECT_EQ(messages, (std::vector<std::string>{"No Webbrowser connected to Favorites-menu."}));
}

TEST_F(AppTest, VisitedPageIsInTheHistoryMenu) {
    load(main_browser(), server.url("/page_a.html"));
    load(main_browser(), server.url("/page_b.html"));
    THistoryMenu& menu = MainWindowTestAccess::history_menu(*window);
    menu.RefreshMenu();
    menu.SubmenuOpening(menu.RootItem());
    TMenuItem* today = item_named(menu.RootItem(), "Today");
    ASSERT_TRUE(today);
    menu.SubmenuOpening(today);
    TMenuItem* site = item_named(today, "127.0.0.1");
    ASSERT_TRUE(site);
    menu.SubmenuOpening(site);
    TMenuItem* page = item_named(site, "Page A");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Hint(), server.url("/page_a.html"));
    page->activate();
    EXPECT_TRUE(run_until([&] {
        return main_browser()->LocationURL() == server.url("/page_a.html") &&
               !main_browser()->Busy();
    }));
    // Rebuilt once the main loop is idle (a busy machine may load the page first): only "Today"
    // again.
    EXPECT_TRUE(run_until([&] { return menu.Entries().size() == 1u; })) << menu.Entries().size();
}

TEST_F(AppTest, ControlDFilesTheActivePage) {
    load(main_browser(), server.url("/page_a.html"));
    ASSERT_TRUE(xdo::focus(window->gobj()));
    wbfuncs::FocusDocument(main_browser());
    std::string offered;
    when_shown<platform::AddFavoriteDialog>([&](platform::AddFavoriteDialog& dialog) {
        offered = dialog.NameEntry.get_text();
        dialog.response(Gtk::RESPONSE_OK);
    });
    xdo::key("ctrl+d");
    auto file = platform::FavoritesDirectory() / "Page A.url";
    ASSERT_TRUE(run_until([&] { return std::filesystem::exists(file); }));
    EXPECT_EQ(offered, "Page A");
    EXPECT_NE(read_file(file).find("URL=" + server.url("/page_a.html")), std::string::npos);
    // The key's handler, which filed the page and refreshed the menu, has returned by now.
    TFavoritesMenu& menu = MainWindowTestAccess::favorites_menu(*window);
    menu.SubmenuOpening(menu.RootItem());
    EXPECT_TRUE(item_named(menu.RootItem(), "Page A")); // the menu was refreshed
}

} // namespace
} // namespace testing_support
