// THistoryMenu over a history file of its own and a clock that stands still.

#include "support/folders.h"
#include "support/history_fixture.h"
#include "support/main_loop.h"

#include "menus/history_menu.h"

#include "places/history_folder.h"

#include <gtkmm/menubar.h>

#include <optional>

namespace testing_support {
namespace {

// Builds the moment in the machine's own time zone, so the day of a visit and the day of the test
// clock fall on the same calendar, then turns whole seconds into microseconds. The date must be a
// real one, because GLib gives a null time for an invalid one.
std::int64_t local_time(int year, int month, int day, int hour) {
    g_autoptr(GDateTime) time = g_date_time_new_local(year, month, day, hour, 0, 0);
    return g_date_time_to_unix(time) * G_USEC_PER_SEC;
}

class HistoryMenuTest : public ::testing::Test {
protected:
    // Members are ready before this body runs: the store is opened in its fresh folder, and the
    // clock and the bar exist by the time they are used here.
    HistoryMenuTest() : store(fresh_folder() / "history.sqlite", 3650) {
        use(store);
        // Three items come before History, so the default position 4 in build() puts it last, at
        // child index 3.
        for (const char* caption : {"_File", "_Edit", "_View"})
            bar.append(*Gtk::make_managed<Gtk::MenuItem>(caption, true));
        add_visits(store);
    }
    // The registered source holds a reference to a store and the fixture's this pointer. It is
    // dropped here, before the members are destroyed.
    ~HistoryMenuTest() override { platform::SetHistorySource({}); }

    // The store is captured by reference, so it must outlive its time as the source. The clock
    // reads now at each call, so a test can move time on by assigning now, without registering
    // again.
    void use(platform::HistoryStore& history) {
        platform::SetHistorySource(
            {[&history]() -> platform::HistoryStore& { return history; }, [this] { return now; }});
    }
    // Seen from noon on Wednesday 15 May, five visits on three sites fall under today, one falls
    // on Monday, and 1 May is exactly 14 days back. "Page 10" and "page 9" differ in letter case
    // and digit count, which tells a natural order from a plain one.
    static void add_visits(platform::HistoryStore& history) {
        history.AddVisit("https://www.example.org/b", "Beta", local_time(2024, 5, 15, 9));
        history.AddVisit("https://www.example.org/a10", "Page 10", local_time(2024, 5, 15, 9));
        history.AddVisit("https://www.example.org/a9", "page 9", local_time(2024, 5, 15, 10));
        history.AddVisit("file:///home/me/notes.html", "Notes", local_time(2024, 5, 15, 8));
        history.AddVisit("http://news.example.net/", "News", local_time(2024, 5, 15, 8));
        history.AddVisit("http://monday.example/", "Monday's", local_time(2024, 5, 13, 8));
        history.AddVisit("http://old.example/", "Old", local_time(2024, 5, 1, 8));
    }

    // The bar and the position are set before BuildMenu, and the root is then opened by hand to
    // fill the top level. The result points at the bar and its handler at this fixture, so the
    // menu must go before the fixture does.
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
    // Children that are hidden or of another type are passed over, so the tests compare just the
    // entries a user could see.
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
    // Gives the first match. A missing caption is recorded as a failure without ending the test,
    // and the caller gets null.
    static TMenuItem* item_named(Gtk::MenuItem* parent, const std::string& caption) {
        for (TMenuItem* item : items(parent))
            if (item->Caption() == caption)
                return item;
        ADD_FAILURE() << "no item " << caption;
        return nullptr;
    }
    // Stands in for the user opening a submenu: the entries below an item are looked up only after
    // SubmenuOpening has run for it.
    TMenuItem* open(THistoryMenu& menu, Gtk::MenuItem* parent, const std::string& caption) {
        TMenuItem* item = item_named(parent, caption);
        if (item)
            menu.SubmenuOpening(item);
        return item;
    }

    platform::HistoryStore store;
    std::int64_t now = local_time(2024, 5, 15, 12); // a Wednesday
    Gtk::MenuBar bar;
    // Each choice as the sending widget and its URL, in the order made. The widget may be gone
    // after the next rebuild.
    std::vector<std::pair<Gtk::Widget*, std::string>> chosen;
};

TEST_F(HistoryMenuTest, GroupsThenSitesThenPagesWithTheirUrls) {
    auto menu = build();
    EXPECT_EQ(menu->RootItem()->get_label(), "History");
    // Menupos counts from one and the children from zero, so position 4 is index 3.
    EXPECT_EQ(bar.get_children()[3], menu->RootItem());
    EXPECT_EQ(captions(menu->RootItem()),
              (std::vector<std::string>{"Today", "Monday", "2 Weeks Ago"}));
    // Groups have a submenu before they are opened and no hint, while pages have a hint and no
    // submenu.
    for (TMenuItem* group : items(menu->RootItem())) {
        EXPECT_TRUE(group->get_submenu()) << group->Caption();
        EXPECT_EQ(group->Hint(), "");
    }
    TMenuItem* today = open(*menu, menu->RootItem(), "Today");
    // The file address is grouped under "My Computer" and the web addresses under their host
    // names.
    EXPECT_EQ(captions(today),
              (std::vector<std::string>{"My Computer", "news.example.net", "www.example.org"}));
    TMenuItem* site = open(*menu, today, "www.example.org");
    // A plain comparison would put "Page 10" before "page 9", since 1 sorts before 9. Here the
    // numbers count as numbers and case is ignored.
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
    // This visit is for a fourth site of today, added after the group was filled. Opening the
    // group again must still give three.
    store.AddVisit("https://later.example/", "Later", local_time(2024, 5, 15, 11));
    menu->SubmenuOpening(today);
    EXPECT_EQ(captions(today).size(), 3u);
    TMenuItem* site = open(*menu, today, "news.example.net");
    TMenuItem* page = item_named(site, "News");
    page->activate();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].first, page);
    EXPECT_EQ(chosen[0].second, "http://news.example.net/");
    EXPECT_EQ(item_named(menu->RootItem(), "Today"), today); // not yet: the click is still on
    // The rebuild waits for the main loop, so the chosen item still exists while its own
    // activation is being handled. After this call the old item pointers must not be used.
    run_pending();
    EXPECT_EQ(menu->Entries().size(), 3u); // only the top level again
    menu->SubmenuOpening(menu->RootItem());
    // The group is looked up afresh, since the rebuild replaced the earlier item.
    today = open(*menu, menu->RootItem(), "Today");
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
    // With three other items on the bar the last possible position is 4, so 9 is brought down to
    // 4.
    auto menu = build(9);
    EXPECT_EQ(menu->Menupos, 4);
    EXPECT_EQ(bar.get_children().back(), menu->RootItem());
    TMenuItem* site = open(*menu, open(*menu, menu->RootItem(), "Monday"), "long.example");
    // All 300 characters are in the caption, with nothing cut off.
    EXPECT_EQ(captions(site), (std::vector<std::string>{long_title}));
}

TEST_F(HistoryMenuTest, EmptyHistoryLeavesTheMenuEmpty) {
    // The store still has its visits, but the newest is over seven months old by this clock, too
    // old for a group.
    now = local_time(2025, 1, 1, 12);
    auto menu = build();
    EXPECT_TRUE(captions(menu->RootItem()).empty());
}

// The history a program finds at its start, in a file that another program holds locked or in a
// data folder that cannot be written: the menu shows it all the same.
TEST_F(HistoryMenuTest, LockedOrReadOnlyHistoryIsShown) {
    for (bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "locked by another program" : "read-only data folder");
        auto folder = fresh_folder(locked ? "locked" : "read-only");
        auto file = folder / "history.sqlite";
        {
            // The inner block closes this store before the file is locked or the folder made
            // read-only.
            platform::HistoryStore earlier(file, 3650);
            add_visits(earlier);
        }
        // Whichever of the two is set stays in force until the end of the pass, so the store is
        // both opened and read under it.
        std::optional<LockedHistory> lock;
        std::optional<ReadOnlyFolder> read_only;
        if (locked)
            lock.emplace(file);
        else
            read_only.emplace(folder);
        platform::HistoryStore history(file, 3650);
        use(history);
        auto menu = build();
        EXPECT_EQ(captions(menu->RootItem()),
                  (std::vector<std::string>{"Today", "Monday", "2 Weeks Ago"}));
        TMenuItem* site = open(*menu, open(*menu, menu->RootItem(), "Today"), "www.example.org");
        EXPECT_EQ(captions(site), (std::vector<std::string>{"Beta", "page 9", "Page 10"}));
        // The menu goes first, then the source is pointed back at the fixture's store, because the
        // local history ends with this pass.
        menu.reset();
        use(store);
    }
}

// A fresh profile: the top level is built empty at start; the visits made since are there when the
// menu is opened.
TEST_F(HistoryMenuTest, VisitsSinceTheStartAppearWhenTheMenuOpens) {
    now = local_time(2025, 1, 1, 12);
    auto menu = build();
    ASSERT_TRUE(captions(menu->RootItem()).empty());
    store.AddVisit("https://first.example/", "First", local_time(2025, 1, 1, 11));
    Gtk::Menu* top = menu->RootItem()->get_submenu();
    // Showing the widget reaches the menu through GTK's own signal instead of a direct call to
    // SubmenuOpening.
    top->show(); // as the menu bar opens it
    EXPECT_EQ(captions(menu->RootItem()), (std::vector<std::string>{"Today"}));
    TMenuItem* today = item_named(menu->RootItem(), "Today");
    top->hide();
    // Opened again with nothing new, it is not built again.
    top->show();
    EXPECT_EQ(item_named(menu->RootItem(), "Today"), today);
    top->hide();
    // The first visit of a new day brings its group.
    now = local_time(2025, 1, 2, 12);
    // On Thursday 2 January the visit of the day before moves from "Today" to "Wednesday", so both
    // groups are expected.
    store.AddVisit("https://second.example/", "Second", local_time(2025, 1, 2, 9));
    menu->SubmenuOpening(menu->RootItem());
    EXPECT_EQ(captions(menu->RootItem()), (std::vector<std::string>{"Today", "Wednesday"}));
}

} // namespace
} // namespace testing_support
