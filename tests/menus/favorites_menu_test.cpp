// TFavoritesMenu over a real Favorites folder in the test's HOME.

#include "support/folders.h"
#include "support/main_loop.h"
#include "support/recorded_messages.h"

#include "menus/fav_menu.h"

#include "engine/web_browser.h"
#include "engine/web_context.h"
#include "places/add_favorite_dialog.h"
#include "places/bookmark_html.h"
#include "places/organize_favorites_dialog.h"
#include "places/registry.h"
#include "places/shell_folder.h"

#include <gtkmm/menubar.h>

#include <atk/atk.h>

#include <sys/stat.h>

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// Builds a TFavoritesMenu over an emptied Favorites folder, attaches it to a menu bar holding
// three other items, and compares what it shows and reports with the files placed in the folder.
// Tests write their files under `root`, call build(), then read the menu through captions() and
// item_named(), and act on it with open() and choose(). The folder, the bar and the list of
// reported links are shared through the fixture, and the menu keeps pointers to the bar and the
// fixture, so a menu must be destroyed before the fixture is.
class FavoritesMenuTest : public ::testing::Test {
protected:
    FavoritesMenuTest() : root(platform::FavoritesDirectory()) {
        // The engine hands its version down to the registry when it starts.
        platform::shared_web_context();
        // The folder outlives a single test, so whatever an earlier one filed there has to go
        // first, or it would appear in the exact caption lists compared below.
        fs::remove_all(root);
        fs::create_directories(root);
        // Three items before the menu under test make 4 the last valid 1-based position on the
        // bar.
        for (const char* caption : {"_File", "_Edit", "_View"}) {
            auto* item = Gtk::make_managed<Gtk::MenuItem>(caption, true);
            bar.append(*item);
        }
    }
    // Registry overrides are process-wide from the tests' point of view; dropping them here keeps
    // a faked version or type name from reaching the next test, even when an assertion ended this
    // one early.
    ~FavoritesMenuTest() override { platform::ResetRegistry(); }

    // Returns a built menu whose top level is already filled. `set` runs after the fixture's own
    // settings and before BuildMenu(), so a test can replace any of them, including Menupos and
    // OnURLSelected.
    std::unique_ptr<TFavoritesMenu> build(const std::function<void(TFavoritesMenu&)>& set = {}) {
        auto menu = std::make_unique<TFavoritesMenu>(nullptr);
        menu->MainMenu = &bar;
        menu->Menupos = 4;
        menu->OnURLSelected = [this](Gtk::Widget* sender, const std::string& url) {
            chosen.emplace_back(sender, url);
        };
        // Calling an empty std::function throws, and the default argument is an empty one.
        if (set)
            set(*menu);
        menu->BuildMenu();
        // BuildMenu() alone does not list the folder: entries are filled in when the menu opens,
        // so the opening is played here.
        menu->SubmenuOpening(menu->RootItem());
        return menu;
    }

    // The captions of an item's sub-menu as shown: "-" for a separator; placeholders are not
    // shown.
    static std::vector<std::string> captions(Gtk::MenuItem* item) {
        std::vector<std::string> list;
        for (Gtk::MenuItem* sub : TShellMenu::SubItems(item)) {
            if (!sub->get_visible())
                continue;
            // Whatever is visible but not a TMenuItem counts as a separator, which is why the
            // cast's null result becomes "-".
            auto* entry = dynamic_cast<TMenuItem*>(sub);
            list.push_back(entry ? entry->Caption() : "-");
        }
        return list;
    }
    // Returns the first match among the direct children, hidden ones included. A missing caption
    // is a non-fatal failure, so the test goes on with the null returned here.
    static TMenuItem* item_named(Gtk::MenuItem* parent, const std::string& caption) {
        for (Gtk::MenuItem* sub : TShellMenu::SubItems(parent))
            if (auto* entry = dynamic_cast<TMenuItem*>(sub); entry && entry->Caption() == caption)
                return entry;
        ADD_FAILURE() << "no item " << caption;
        return nullptr;
    }
    // Opens the named folder of the menu, as the menu framework does when it shows its sub-menu.
    TMenuItem* open(TFavoritesMenu& menu, Gtk::MenuItem* parent, const std::string& caption) {
        TMenuItem* item = item_named(parent, caption);
        if (item)
            menu.SubmenuOpening(item);
        return item;
    }
    // Chooses a link and returns the URL it reported.
    std::string choose(TFavoritesMenu& menu, const std::string& caption) {
        // Links reported by earlier clicks are dropped, so the size check below counts this click
        // alone.
        chosen.clear();
        TMenuItem* item = item_named(menu.RootItem(), caption);
        if (!item)
            return "(no item)";
        menu.EntryClick(item);
        EXPECT_EQ(chosen.size(), 1u);
        // EXPECT does not stop the function, so an empty list must be guarded again here and in
        // the return. The sender has to be the clicked item itself, not the menu.
        EXPECT_EQ(chosen.empty() ? nullptr : chosen[0].first, item);
        return chosen.empty() ? "(nothing reported)" : chosen[0].second;
    }

    fs::path root;
    Gtk::MenuBar bar;
    testing_support::RecordedMessages messages;
    std::vector<std::pair<Gtk::Widget*, std::string>> chosen;
};

TEST_F(FavoritesMenuTest, CommandItemsByOptionsThenTheFolderSorted) {
    for (const char* name : {"b.url", "a10.url", "a9.url"})
        write_url(root / name, "http://example.org/");
    fs::create_directories(root / "Zeta");
    fs::create_directories(root / "alpha");
    // Folders come before links, case is ignored (byte order would put "Zeta" before "alpha"), and
    // digits compare as numbers, so a9 precedes a10.
    const std::vector<std::string> folder = {"alpha", "Zeta", "a9", "a10", "b"};
    auto with = [&](std::vector<std::string> head) {
        head.insert(head.end(), folder.begin(), folder.end());
        return head;
    };
    using O = TFavOptions;
    struct Case {
        const char* name;
        TOptions options;
        // Null leaves the registry's engine version as it is.
        const char* version;
        std::vector<std::string> shown;
    } cases[] = {
        {"defaults",
         {O::AddFavorites, O::OrganizeFavorites},
         nullptr,
         with({"Add to Favorites", "Organize Favorites", "-"})},
        {"all four",
         {O::AddFavorites, O::OrganizeFavorites, O::ImportFavorites, O::ExportFavorites},
         nullptr,
         with({"Add to Favorites", "Organize Favorites", "-", "Import Favorites",
               "Export Favorites", "-"})},
        {"none", {}, nullptr, folder},
        {"import on an old engine", {O::ImportFavorites}, "4.0", folder},
        {"import and export only",
         {O::ImportFavorites, O::ExportFavorites},
         "11.0",
         with({"Import Favorites", "Export Favorites", "-"})},
    };
    for (const Case& c : cases) {
        if (c.version)
            platform::OverrideRegistryValue(platform::RegistryRoot::LocalMachine,
                                            "Software\\Microsoft\\Internet Explorer", "Version",
                                            c.version);
        // The options must be in place before BuildMenu(), hence the callback. With version "4.0"
        // the import option yields neither its item nor a separator, so the folder stands alone.
        auto menu = build([&](TFavoritesMenu& m) { m.Options = c.options; });
        EXPECT_EQ(captions(menu->RootItem()), c.shown) << c.name;
        EXPECT_EQ(menu->RootItem()->get_label(), "Favorites");
        // Folders open sub-menus; links do not.
        EXPECT_TRUE(item_named(menu->RootItem(), "Zeta")->get_submenu());
        // The qualified gobj() picks the GtkWidget pointer that GTK's accessibility call takes,
        // instead of the derived class's own type.
        AtkObject* accessible =
            gtk_widget_get_accessible(item_named(menu->RootItem(), "a9")->Gtk::Widget::gobj());
        EXPECT_STREQ(atk_object_get_name(accessible), "a9");
        EXPECT_FALSE(item_named(menu->RootItem(), "b")->get_submenu());
        // The two folders and three links account for the 5; command items and separators leave
        // the number unchanged, as it is the same for each set of options.
        EXPECT_EQ(menu->NextTag(), 5);
        // Without this the version set by one case would still hold in the next, which may expect
        // the real one.
        platform::ResetRegistry();
    }
    TFavoritesMenu defaults(nullptr);
    EXPECT_EQ(defaults.Options, (TOptions{O::AddFavorites, O::OrganizeFavorites}));
    EXPECT_EQ(defaults.MaxWidth, 50);
    EXPECT_EQ(defaults.Menupos, 1);
    EXPECT_EQ(defaults.ResolveUrl, TResolveUrl::IntShCut);
    EXPECT_FALSE(defaults.Channels);
}

TEST_F(FavoritesMenuTest, EmptyFoldersShowEmpty) {
    auto menu = build();
    EXPECT_EQ(
        captions(menu->RootItem()),
        (std::vector<std::string>{"Add to Favorites", "Organize Favorites", "-", " (Empty) "}));
    EXPECT_FALSE(item_named(menu->RootItem(), " (Empty) ")->get_sensitive());
    // Created after the first opening, so it can appear only once the menu is refreshed and opened
    // again.
    fs::create_directories(root / "Nothing");
    menu->RefreshMenu();
    EXPECT_EQ(captions(menu->RootItem()).size(), 3u); // the entries wait for the menu to open
    menu->SubmenuOpening(menu->RootItem());
    TMenuItem* folder = open(*menu, menu->RootItem(), "Nothing");
    EXPECT_EQ(captions(folder), (std::vector<std::string>{" (Empty) "}));
}

TEST_F(FavoritesMenuTest, LongCaptionsAreCutAtMaxWidth) {
    std::string fifty(50, 'x');
    // One character over the limit of 50, with a different last letter, so that a cut shows: 50
    // y's and then "...", 53 characters in all. The dots are added on top of the width.
    std::string fifty_one = std::string(50, 'y') + "z";
    write_url(root / (fifty + ".url"), "http://a/");
    write_url(root / (fifty_one + ".url"), "http://b/");
    struct Case {
        int width;
        std::vector<std::string> shown;
    } cases[] = {
        {50, {fifty, std::string(50, 'y') + "..."}},
        {0, {"...", "..."}},
        {51, {fifty, fifty_one}},
    };
    for (const Case& c : cases) {
        auto menu = build([&](TFavoritesMenu& m) {
            m.MaxWidth = c.width;
            m.Options = {TFavOptions::AddFavorites};
            // Command captions are not subject to MaxWidth: these 80 characters stay whole even at
            // width 0.
            m.Localization.AddFavorites = std::string(80, 'c');
        });
        std::vector<std::string> shown = c.shown;
        shown.insert(shown.begin(), {std::string(80, 'c'), "-"});
        EXPECT_EQ(captions(menu->RootItem()), shown) << c.width;
    }
}

TEST_F(FavoritesMenuTest, MenuposIsCorrectedIntoTheMenu) {
    struct Case {
        int asked;
        int corrected;
    } cases[] = {{5, 4}, {9, 4}, {4, 4}, {2, 2}, {1, 1}, {0, 1}, {-3, 1}};
    // With three items on the bar the menu can stand at 1 to 4: 9 becomes 4 and -3 becomes 1. Each
    // menu is destroyed at the end of its round, and the count of 4 below also proves that it left
    // the bar.
    for (const Case& c : cases) {
        auto menu = build([&](TFavoritesMenu& m) { m.Menupos = c.asked; });
        EXPECT_EQ(menu->Menupos, c.corrected) << c.asked;
        auto items = bar.get_children();
        ASSERT_EQ(items.size(), 4u);
        EXPECT_EQ(items[static_cast<std::size_t>(c.corrected - 1)], menu->RootItem()) << c.asked;
    }
    TFavoritesMenu nowhere(nullptr);
    nowhere.BuildMenu(); // no main menu: built but placed nowhere
    EXPECT_TRUE(nowhere.RootItem());
    EXPECT_EQ(bar.get_children().size(), 3u);
}

TEST_F(FavoritesMenuTest, SubFolderIsEnumeratedOnceUntilACommand) {
    write_url(root / "News" / "One.url", "http://one/");
    auto menu = build();
    TMenuItem* news = open(*menu, menu->RootItem(), "News");
    EXPECT_EQ(captions(news), (std::vector<std::string>{"One"}));
    write_url(root / "News" / "Two.url", "http://two/");
    menu->SubmenuOpening(news);
    EXPECT_EQ(captions(news), (std::vector<std::string>{"One"}));
    // News and One: the file added after the first opening is not among the entries.
    EXPECT_EQ(menu->Entries().size(), 2u);

    // "Add to Favorites" without a browser only says so; nothing is rebuilt.
    menu->AddFavoritesClick();
    run_pending();
    EXPECT_EQ(messages.texts(),
              (std::vector<std::string>{"No Webbrowser connected to Favorites-menu."}));
    // The same pointer as before shows that the item was kept, not replaced by an equal one.
    EXPECT_EQ(item_named(menu->RootItem(), "News"), news);

    // The handler must be waiting before the item is activated, since the dialog appears as a
    // result of that.
    when_shown<platform::OrganizeFavoritesDialog>(
        [](platform::OrganizeFavoritesDialog& dialog) { dialog.response(Gtk::RESPONSE_CLOSE); });
    item_named(menu->RootItem(), "Organize Favorites")->activate();
    run_pending();
    menu->SubmenuOpening(menu->RootItem());
    // The command rebuilds the entries, so the old `news` pointer must not be used; the item is
    // looked up afresh and its folder read again.
    news = open(*menu, menu->RootItem(), "News");
    EXPECT_EQ(captions(news), (std::vector<std::string>{"One", "Two"}));
}

TEST_F(FavoritesMenuTest, LinksReportTheirUrls) {
    write_file(root / "page.html", "x");
    write_url(root / "Site.url", "http://site.example/?a=b");
    write_file(root / "No Key.url", "[InternetShortcut]\nIconIndex=1\n");
    write_file(root / "Big.url", "[InternetShortcut]\nURL=http://big/\n" + std::string(70000, ' '));
    // Two links that point at each other never resolve to a file, and Dead.url points at a name
    // that does not exist. Both are still listed but report an empty URL.
    fs::create_symlink(root / "Loop B.url", root / "Loop A.url");
    fs::create_symlink(root / "Loop A.url", root / "Loop B.url");
    fs::create_symlink(root / "gone.url", root / "Dead.url");
    write_file(root / "Shortcut.lnk", shell_link_bytes((root / "page.html").string()));
    write_file(root / "Freedesktop.desktop",
               "[Desktop Entry]\nType=Link\nURL=https://desktop.example/\n");
    // Opening a FIFO for reading blocks until a writer comes, so an attempt to read this one would
    // hang the test. It must be left out of the menu.
    ASSERT_EQ(mkfifo((root / "Pipe.url").c_str(), 0644), 0);
    struct Case {
        const char* caption;
        std::string url;
    } cases[] = {
        {"Site", "http://site.example/?a=b"},
        {"No Key", ""},
        {"Big", ""},
        {"Loop A", ""},
        {"Dead", ""},
        {"Shortcut", (root / "page.html").string()},
        {"Freedesktop", "https://desktop.example/"},
        {"page.html", ""},
    };
    // Both ways of reading a shortcut must give the same results for the whole table.
    for (TResolveUrl mode : {TResolveUrl::IntShCut, TResolveUrl::IniFile}) {
        auto menu = build([&](TFavoritesMenu& m) { m.ResolveUrl = mode; });
        std::vector<std::string> shown = captions(menu->RootItem());
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "Pipe"), 0);
        for (const Case& c : cases)
            EXPECT_EQ(choose(*menu, c.caption), c.url) << c.caption;
    }
    // Neither an event nor a browser: choosing does nothing.
    auto quiet = build([](TFavoritesMenu& m) { m.OnURLSelected = nullptr; });
    quiet->EntryClick(item_named(quiet->RootItem(), "Site"));
}

TEST_F(FavoritesMenuTest, ChannelShortcutsAreLinksOnlyWhenAsked) {
    // No channel shortcut exists here: let internet shortcuts carry the channel type name.
    platform::OverrideRegistryValue(platform::RegistryRoot::ClassesRoot, "ChannelShortcut", "",
                                    "Internet Shortcut");
    write_url(root / "Channel.url", "http://channel/");
    write_file(root / "page.html", "x");
    auto hidden = build();
    EXPECT_EQ(
        captions(hidden->RootItem()),
        (std::vector<std::string>{"Add to Favorites", "Organize Favorites", "-", "page.html"}));
    // Only page.html took a tag; with Channels set, below, the channel link takes a second.
    EXPECT_EQ(hidden->NextTag(), 1);
    auto shown = build([](TFavoritesMenu& m) { m.Channels = true; });
    EXPECT_EQ(shown->NextTag(), 2);
    EXPECT_FALSE(item_named(shown->RootItem(), "Channel")->get_submenu());
}

TEST_F(FavoritesMenuTest, AddFavoritesFilesTheBrowsersPage) {
    auto browser = platform::WebBrowser::create();
    // The menu holds a plain pointer to the browser. Declared after it, the menu is destroyed
    // first.
    auto menu = build([&](TFavoritesMenu& m) { m.Webbrowser = browser.get(); });
    // A browser that has loaded nothing gives a different message from having no browser at all.
    menu->AddFavoritesClick();
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"No URL selected."}));

    Gtk::Window window;
    window.add(browser->widget());
    window.show_all();
    write_file(root / "page.html", "<title>My Page</title>x");
    browser->Navigate((root / "page.html").string());
    // All three conditions are needed: the page has to be finished and its address known, because
    // that address is what gets filed and compared below.
    ASSERT_TRUE(run_until([&] {
        return browser->ReadyState() == platform::READYSTATE_COMPLETE && !browser->Busy() &&
               !browser->LocationURL().empty();
    }));
    when_shown<platform::AddFavoriteDialog>([](platform::AddFavoriteDialog& dialog) {
        // The name typed here, not the page's title "My Page", becomes the caption looked up
        // afterwards.
        dialog.NameEntry.set_text("Filed Page");
        dialog.response(Gtk::RESPONSE_OK);
    });
    item_named(menu->RootItem(), "Add to Favorites")->activate();
    run_pending();
    menu->SubmenuOpening(menu->RootItem());
    EXPECT_EQ(choose(*menu, "Filed Page"), browser->LocationURL());
    browser->Close();
}

// A folder of more entries than one menu shows (a bookmark file of links never closed leaves
// thousands in one folder) lists them in sub-menus of consecutive entries, each filled when it
// opens: every favorite is there, in order, and opens what it stands for.
TEST_F(FavoritesMenuTest, LargeFolderShowsRangesOfEntries) {
    std::string html;
    for (int i = 0; i < 450; ++i)
        html += "<DT><A HREF=\"https://site" + std::to_string(i) + ".example/\">Page " +
                std::to_string(i) + "\n";
    ASSERT_EQ(platform::ImportBookmarks(html, root).added, 450);
    auto menu = build();
    // 450 entries make three ranges of 150, each named after its first and last entry. Numeric
    // order matters here too: sorted as text, Page 10 would come before Page 2 and the ranges
    // would differ.
    EXPECT_EQ(captions(menu->RootItem()),
              (std::vector<std::string>{"Add to Favorites", "Organize Favorites", "-",
                                        "Page 0 \u2013 Page 149", "Page 150 \u2013 Page 299",
                                        "Page 300 \u2013 Page 449"}));
    // All the entries are known as soon as the top level opens, although no range has been opened
    // yet.
    EXPECT_EQ(menu->Entries().size(), 450u);
    std::vector<std::string> listed;
    for (const char* range :
         {"Page 0 \u2013 Page 149", "Page 150 \u2013 Page 299", "Page 300 \u2013 Page 449"}) {
        TMenuItem* item = open(*menu, menu->RootItem(), range);
        ASSERT_NE(item, nullptr);
        for (const std::string& caption : captions(item))
            listed.push_back(caption);
    }
    ASSERT_EQ(listed.size(), 450u);
    for (int i = 0; i < 450; ++i)
        EXPECT_EQ(listed[static_cast<std::size_t>(i)], "Page " + std::to_string(i));
    // The second range was filled by the loop above; without that opening, Page 160 would not be
    // found in it.
    TMenuItem* page =
        item_named(item_named(menu->RootItem(), "Page 150 \u2013 Page 299"), "Page 160");
    ASSERT_NE(page, nullptr);
    // Clicked directly because choose() searches only the top level, and this item sits one level
    // down.
    menu->EntryClick(page);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].second, "https://site160.example/");
}

} // namespace
} // namespace testing_support
