// THistoryMenu over a history file of its own and a clock that stands still.

#include "shell/shell_fixture.h"
#include "support/main_loop.h"

#include "shell/history_menu.h"

#include "platform/history_folder.h"

#include <gtkmm/menubar.h>

namespace testing_support {
namespace {

// Plays the user of a THistoryMenu: SubmenuOpening() stands for opening a menu and activate() for
// a click. The fixture fills a store, installs it with a fixed clock as the history source, and
// build() hangs a menu on the bar and opens its root. From there the tests go down level by level,
// day group, site, page, since open() is what fills the next level. Chosen addresses collect in
// `chosen`. Times are microseconds since the epoch, which local_time() makes from local calendar
// values.
std::int64_t local_time(int year, int month, int day, int hour) {
    g_autoptr(GDateTime) time = g_date_time_new_local(year, month, day, hour, 0, 0);
    return g_date_time_to_unix(time) * G_USEC_PER_SEC;
}

class HistoryMenuTest : public ::testing::Test {
protected:
    // The visits are dated 2024, so the store is told to keep 3650 days, about ten years, lest it
    // drop them as too old.
    HistoryMenuTest() : store(fresh_folder() / "history.sqlite", 3650) {
        // Both functions capture this and read the members when called, so a test may still change
        // `now` before it builds the menu.
        platform::SetHistorySource(
            {[this]() -> platform::HistoryStore& { return store; }, [this] { return now; }});
        // Three items stand before the menu, so that position 4 is the first one after them.
        for (const char* caption : {"_File", "_Edit", "_View"})
            bar.append(*Gtk::make_managed<Gtk::MenuItem>(caption, true));
        store.AddVisit("https://www.example.org/b", "Beta", local_time(2024, 5, 15, 9));
        store.AddVisit("https://www.example.org/a10", "Page 10", local_time(2024, 5, 15, 9));
        store.AddVisit("https://www.example.org/a9", "page 9", local_time(2024, 5, 15, 10));
        store.AddVisit("file:///home/me/notes.html", "Notes", local_time(2024, 5, 15, 8));
        store.AddVisit("http://news.example.net/", "News", local_time(2024, 5, 15, 8));
        store.AddVisit("http://monday.example/", "Monday's", local_time(2024, 5, 13, 8));
        // With the clock on Wednesday 15 May this week begins on the 13th and last week on the
        // 6th, so 1 May falls in "2 Weeks Ago", which begins on 29 April.
        store.AddVisit("http://old.example/", "Old", local_time(2024, 5, 1, 8));
    }
    // Taken back before the members are destroyed, since the source refers to the store and the
    // clock in this object.
    ~HistoryMenuTest() override { platform::SetHistorySource({}); }

    // The bar and the position have to be set before BuildMenu(), which places the root item by
    // them.
    std::unique_ptr<THistoryMenu> build(int menupos = 4) {
        auto menu = std::make_unique<THistoryMenu>(nullptr);
        menu->MainMenu = &bar;
        menu->Menupos = menupos;
        menu->BuildMenu();
        menu->OnURLSelected = [this](Gtk::Widget* sender, const std::string& url) {
            chosen.emplace_back(sender, url);
        };
        menu->SubmenuOpening(menu->RootItem());
        return menu;
    }
    // Leaves out hidden items and those that are not a TMenuItem, so the tests compare only what a
    // user could see and choose.
    static std::vector<TMenuItem*> items(Gtk::MenuItem* parent) {
        std::vector<TMenuItem*> list;
        for (Gtk::MenuItem* sub : TShellMenu::SubItems(parent))
            if (auto* item = dynamic_cast<TMenuItem*>(sub); item && sub->get_visible())
                list.push_back(item);
        return list;
    }
    static std::vector<std::string> captions(Gtk::MenuItem* parent) {
        std::vector<std::string> list;
        for (TMenuItem* item : items(parent))
            list.push_back(item->Caption());
        return list;
    }
    static TMenuItem* item_named(Gtk::MenuItem* parent, const std::string& caption) {
        for (TMenuItem* item : items(parent))
            if (item->Caption() == caption)
                return item;
        // Adds a failure without ending the test; open() then skips the opening and hands the null
        // on.
        ADD_FAILURE() << "no item " << caption;
        return nullptr;
    }
    TMenuItem* open(THistoryMenu& menu, Gtk::MenuItem* parent, const std::string& caption) {
        TMenuItem* item = item_named(parent, caption);
        if (item)
            menu.SubmenuOpening(item);
        return item;
    }

    platform::HistoryStore store;
    std::int64_t now = local_time(2024, 5, 15, 12); // a Wednesday
    Gtk::MenuBar bar;
    std::vector<std::pair<Gtk::Widget*, std::string>> chosen;
};

TEST_F(HistoryMenuTest, GroupsThenSitesThenPagesWithTheirUrls) {
    auto menu = build();
    EXPECT_EQ(menu->RootItem()->get_label(), "History");
    // Menupos counts from one: 4 is index 3, right after "_View".
    EXPECT_EQ(bar.get_children()[3], menu->RootItem());
    EXPECT_EQ(captions(menu->RootItem()),
              (std::vector<std::string>{"Today", "Monday", "2 Weeks Ago"}));
    for (TMenuItem* group : items(menu->RootItem())) {
        EXPECT_TRUE(group->get_submenu()) << group->Caption();
        // The hint carries a page's address, and a group has none.
        EXPECT_EQ(group->Hint(), "");
    }
    TMenuItem* today = open(*menu, menu->RootItem(), "Today");
    EXPECT_EQ(captions(today),
              (std::vector<std::string>{"My Computer", "news.example.net", "www.example.org"}));
    TMenuItem* site = open(*menu, today, "www.example.org");
    // Numbers in titles count as numbers and case is ignored: "page 9" precedes "Page 10", where a
    // plain byte comparison would put "Page 10" first.
    EXPECT_EQ(captions(site), (std::vector<std::string>{"Beta", "page 9", "Page 10"}));
    for (TMenuItem* page : items(site))
        EXPECT_FALSE(page->get_submenu()) << page->Caption();
    EXPECT_EQ(item_named(site, "page 9")->Hint(), "https://www.example.org/a9");
    TMenuItem* local = open(*menu, today, "My Computer");
    EXPECT_EQ(item_named(local, "Notes")->Hint(), "file:///home/me/notes.html");
}

TEST_F(HistoryMenuTest, OpenedOnceThenRebuiltAfterEveryChoice) {
    auto menu = build();
    TMenuItem* today = open(*menu, menu->RootItem(), "Today");
    // Today is already filled, so this visit must not show when it is opened again; the count
    // stays at three sites.
    store.AddVisit("https://later.example/", "Later", local_time(2024, 5, 15, 11));
    menu->SubmenuOpening(today);
    EXPECT_EQ(captions(today).size(), 3u);
    TMenuItem* site = open(*menu, today, "news.example.net");
    TMenuItem* page = item_named(site, "News");
    // The handler runs within activate(), while the rebuild waits for the main loop, so the
    // clicked item still exists when the handler receives it as sender.
    page->activate();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].first, page);
    EXPECT_EQ(chosen[0].second, "http://news.example.net/");
    EXPECT_EQ(item_named(menu->RootItem(), "Today"), today); // not yet: the click is still on
    run_pending();
    EXPECT_EQ(menu->Entries().size(), 3u); // only the top level again
    menu->SubmenuOpening(menu->RootItem());
    // Looked up again because the rebuild replaced the items; pointers taken before run_pending()
    // must not be used any more.
    today = open(*menu, menu->RootItem(), "Today");
    // "later.example" comes before "My Computer" only when case is ignored, as capital letters
    // sort first by byte value.
    EXPECT_EQ(captions(today), (std::vector<std::string>{"later.example", "My Computer",
                                                         "news.example.net", "www.example.org"}));
    // Without a handler the menu is rebuilt all the same.
    menu->OnURLSelected = nullptr;
    item_named(open(*menu, today, "later.example"), "Later")->activate();
    run_pending();
    EXPECT_EQ(menu->Entries().size(), 3u);
}

TEST_F(HistoryMenuTest, MenuposAndLongTitles) {
    std::string long_title(300, 't');
    store.AddVisit("https://long.example/", long_title, local_time(2024, 5, 13, 9));
    auto menu = build(9);
    // Only three items precede it, so 9 is cut down to 4 and the menu goes last.
    EXPECT_EQ(menu->Menupos, 4);
    EXPECT_EQ(bar.get_children().back(), menu->RootItem());
    TMenuItem* site = open(*menu, open(*menu, menu->RootItem(), "Monday"), "long.example");
    // The caption holds the whole title of 300 characters, not a shortened one.
    EXPECT_EQ(captions(site), (std::vector<std::string>{long_title}));
}

TEST_F(HistoryMenuTest, EmptyHistoryLeavesTheMenuEmpty) {
    // Set before build(), which reads the clock. The oldest group then begins three weeks before
    // Monday 30 December, on 9 December 2024, so the visits of May belong to no group.
    now = local_time(2025, 1, 1, 12);
    auto menu = build();
    EXPECT_TRUE(captions(menu->RootItem()).empty());
}

} // namespace
} // namespace testing_support
