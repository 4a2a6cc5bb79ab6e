// The history: its SQLite file, the grouping of the History folder by day and site with a fixed
// clock, and the visits the browser control records.

#include "platform/browser_fixture.h"
#include "shell/shell_fixture.h"

#include "platform/history_folder.h"
#include "platform/history_store.h"
#include "platform/settings.h"
#include "platform/web_browser.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <map>

namespace testing_support {
namespace {

using namespace platform;

// Checks the history from three sides: the time ranges of its groups, the nested folders that show
// a store by group, site and page, and the visits a real browser control leaves behind. Visits go
// in through AddVisit() or a page load and are read back through Hosts() and Pages() or by listing
// folders. The folder tests install their own store and a fixed clock as the history source; those
// on retention and on the browser count from history_now(). Times are microseconds since the
// epoch, made by local_time() from local calendar values.
std::int64_t local_time(int year, int month, int day, int hour = 12, int minute = 0) {
    g_autoptr(GDateTime) time = g_date_time_new_local(year, month, day, hour, minute, 0);
    return g_date_time_to_unix(time) * G_USEC_PER_SEC;
}

// A store in its own file, a clock that stands still, and the History folder over both.
class HistoryFolderTest : public ::testing::Test {
protected:
    HistoryFolderTest()
        : file(fresh_folder() / "history.sqlite"),
          store(file, 3650, [this](const std::string& t) { problems.push_back(t); }) {
        // The functions refer to members of this object, so the destructor has to take the source
        // back before those members go.
        SetHistorySource({[this]() -> HistoryStore& { return store; }, [this] { return now; }});
    }
    ~HistoryFolderTest() override { SetHistorySource({}); }

    // Display names of a folder's children as listed; with `info_tips`, the info tip of each.
    std::vector<std::string> listing(IShellFolder& folder, bool info_tips = false) {
        std::vector<std::string> names;
        auto children =
            folder.EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN);
        // An ASSERT cannot be used in a function that returns a value. A null enumerator is noted
        // as a failure here, and the loop is then skipped.
        EXPECT_TRUE(children);
        while (children) {
            ShellIdList child{children->Next()};
            // An empty id marks the end of the enumeration.
            if (!child)
                break;
            // A child without a name is listed as "?", so that it upsets the comparison instead of
            // vanishing from it.
            std::string name = folder.GetDisplayNameOf(child.get(), SHGDN_NORMAL).value_or("?");
            if (info_tips)
                if (auto info = folder.GetQueryInfo(child.get()))
                    name = info->GetInfoTip(0).value_or("?");
            names.push_back(name);
        }
        return names;
    }
    // Binds to the first child whose display name is exactly `name`, and returns null when there
    // is none. This is how the tests step down from History to a day and on to a site.
    std::shared_ptr<IShellFolder> child_named(IShellFolder& folder, const std::string& name) {
        auto children = folder.EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
        while (ShellIdList child{children->Next()})
            if (folder.GetDisplayNameOf(child.get(), SHGDN_NORMAL) == name)
                return folder.BindToObject(child.get());
        return nullptr;
    }

    // The order of these members counts. The store is opened from `file` and reports into
    // `problems`, so both must be constructed before it and outlive it.
    std::filesystem::path file;
    std::int64_t now = local_time(2024, 5, 15, 12); // a Wednesday
    std::vector<std::string> problems;
    HistoryStore store;
};

TEST(HistoryGroups, DaysOfThisWeekThenWeeks) {
    auto names = [](std::int64_t at) {
        std::vector<std::string> list;
        for (const HistoryGroup& group : HistoryGroups(at))
            list.push_back(group.name);
        return list;
    };
    // Wednesday has two earlier days in its week, so three days and three weeks make six groups.
    // On a Monday no weekday is left between Today and Last Week.
    EXPECT_EQ(names(local_time(2024, 5, 15)), // Wednesday
              (std::vector<std::string>{"Today", "Tuesday", "Monday", "Last Week", "2 Weeks Ago",
                                        "3 Weeks Ago"}));
    EXPECT_EQ(names(local_time(2024, 5, 13)), // Monday
              (std::vector<std::string>{"Today", "Last Week", "2 Weeks Ago", "3 Weeks Ago"}));
    // Today, six earlier days and three weeks make ten.
    EXPECT_EQ(names(local_time(2024, 5, 19)).size(), 10u); // Sunday: six earlier days
    // The ranges tile the time from three weeks before this week's Monday, newest first.
    auto groups = HistoryGroups(local_time(2024, 5, 15, 23, 59));
    // Asked at 23:59, Today still begins at midnight: the ranges follow calendar days, not spans
    // of 24 hours back from the clock.
    EXPECT_EQ(groups.front().from, local_time(2024, 5, 15, 0));
    EXPECT_EQ(groups[1].from, local_time(2024, 5, 14, 0));
    EXPECT_EQ(groups[3].to, local_time(2024, 5, 13, 0)); // Last Week ends at this week's Monday
    // Three weeks before Monday 13 May is 22 April.
    EXPECT_EQ(groups.back().from, local_time(2024, 4, 22, 0));
    // Each range ends exactly where the newer one before it begins. A gap would lose visits, and
    // an overlap would list them twice.
    for (std::size_t i = 1; i < groups.size(); ++i)
        EXPECT_EQ(groups[i].to, groups[i - 1].from) << groups[i].name;
}

TEST_F(HistoryFolderTest, GroupsByDayThenSiteThenPage) {
    store.AddVisit("https://www.example.org/a", "Page A", local_time(2024, 5, 15, 9));
    store.AddVisit("https://www.example.org/b", "", local_time(2024, 5, 15, 10));
    store.AddVisit("https://www.example.org/a", "Page A, later", local_time(2024, 5, 15, 11));
    // The newest visit to this page has no title. It must not blank the entry, which keeps "Page
    // A, later" from the visit at 11:00.
    store.AddVisit("https://www.example.org/a", "", local_time(2024, 5, 15, 11, 30));
    store.AddVisit("file:///home/me/notes.html", "Notes", local_time(2024, 5, 15, 8));
    // The host is written with a capital here and listed in lower case below, so spellings of one
    // host do not make separate sites.
    store.AddVisit("http://News.example.net/", "News", local_time(2024, 5, 13, 8));
    store.AddVisit("http://old.example.net/", "Old", local_time(2024, 5, 1, 8));
    // Lies before 22 April, where the oldest group begins, so it appears nowhere.
    store.AddVisit("http://older.example.net/", "Gone", local_time(2024, 4, 1, 8));
    auto history = MakeHistoryFolder();
    EXPECT_EQ(listing(*history), (std::vector<std::string>{"Today", "Monday", "2 Weeks Ago"}));

    auto today = child_named(*history, "Today");
    ASSERT_TRUE(today);
    auto sites = listing(*today);
    // Sorted before comparing, as the order of sites and pages is not under test here; that of the
    // groups above is.
    std::sort(sites.begin(), sites.end());
    EXPECT_EQ(sites, (std::vector<std::string>{"My Computer", "www.example.org"}));
    auto monday = child_named(*history, "Monday");
    EXPECT_EQ(listing(*monday), (std::vector<std::string>{"news.example.net"}));

    // One entry per page, named by its latest title, or its address when it has none.
    auto site = child_named(*today, "www.example.org");
    ASSERT_TRUE(site);
    auto pages = listing(*site);
    std::sort(pages.begin(), pages.end());
    EXPECT_EQ(pages, (std::vector<std::string>{"Page A, later", "https://www.example.org/b"}));
    auto tips = listing(*site, true);
    std::sort(tips.begin(), tips.end());
    // An info tip is the title, a newline and the address. A page without a title keeps the
    // newline, so its tip begins with one.
    EXPECT_EQ(tips, (std::vector<std::string>{"\nhttps://www.example.org/b",
                                              "Page A, later\nhttps://www.example.org/a"}));
}

TEST_F(HistoryFolderTest, EmptyHistoryHasNoGroups) {
    EXPECT_TRUE(listing(*MakeHistoryFolder()).empty());
    // A visit an hour ahead of the clock, as after the clock was set back, counts as Today instead
    // of dropping out of the groups.
    store.AddVisit("https://future.example/", "Clock ahead",
                   now + std::int64_t{3600} * G_USEC_PER_SEC);
    EXPECT_EQ(listing(*MakeHistoryFolder()), (std::vector<std::string>{"Today"}));
}

TEST_F(HistoryFolderTest, TitlesArriveLater) {
    std::int64_t visit = store.AddVisit("https://a.example/", "", now);
    // AddVisit() returns the id by which the title is added afterwards. The newline in it is
    // stored as a space, which keeps the title on one line in menus and info tips.
    store.SetTitle(visit, "Arrived\nlate");
    // The range ends at now + 1 so that it takes in the visit made at exactly `now`.
    ASSERT_EQ(store.Pages("a.example", 0, now + 1).size(), 1u);
    EXPECT_EQ(store.Pages("a.example", 0, now + 1)[0].title, "Arrived late");
}

TEST(HistoryStore, KeepsOnlyTheDaysToKeep) {
    auto file = fresh_folder() / "history.sqlite";
    // Ages are counted back from the current time, so the result does not depend on the day the
    // test runs.
    std::int64_t now = history_now();
    std::int64_t day = std::int64_t{86400} * G_USEC_PER_SEC;
    {
        // The inner block closes this store before the file is opened again. With 3650 days it
        // keeps both visits; the second store, with 20, must drop the one 30 days old and keep the
        // one of two days ago.
        HistoryStore store(file, 3650);
        store.AddVisit("https://old.example/", "", now - 30 * day);
        store.AddVisit("https://recent.example/", "", now - 2 * day);
    }
    HistoryStore reopened(file, 20);
    EXPECT_FALSE(reopened.AnyVisit(0, now - 20 * day));
    EXPECT_TRUE(reopened.AnyVisit(now - 20 * day, now));
    HistoryStore none(fresh_folder("none") / "history.sqlite", 0);
    // With zero days to keep nothing is recorded, and the id 0 says so; the id of a recorded visit
    // is greater than 0.
    EXPECT_EQ(none.AddVisit("https://a.example/", "", now), 0);
}

TEST(HistoryStore, DamagedFileIsMovedAsideOnce) {
    auto folder = fresh_folder();
    auto file = folder / "history.sqlite";
    // Lacks the header an SQLite file begins with, so SQLite will not take it for a database.
    std::string junk(8192, '\x5A');
    write_file(file, junk);
    // This log belongs to the damaged database and must not be left for the new one to find.
    write_file(folder / "history.sqlite-wal", "stale");
    std::vector<std::string> problems;
    HistoryStore store(file, 20, [&](const std::string& text) { problems.push_back(text); });
    std::int64_t now = history_now();
    EXPECT_GT(store.AddVisit("https://a.example/", "A", now), 0);
    EXPECT_TRUE(store.AnyVisit(now, now + 1));
    EXPECT_EQ(read_file(folder / "history.sqlite.corrupt"), junk);
    // The new database may have a log of its own under the same name, so the file may exist; only
    // the old content may not.
    EXPECT_FALSE(std::filesystem::exists(folder / "history.sqlite-wal") &&
                 read_file(folder / "history.sqlite-wal") == "stale");
    // Several calls have used the store by now, yet the damage was reported once.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("history.sqlite.corrupt"), std::string::npos) << problems[0];
    // The fresh file is a database in write-ahead-log mode.
    sqlite3* db = nullptr;
    // Opened past the store, on a connection of its own. Write-ahead logging is recorded in the
    // database file, so a second connection sees it too.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* mode = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
    // Finalized after the comparison, because the column's text belongs to the statement.
    sqlite3_finalize(mode);
    sqlite3_close(db);
}

TEST(HistoryStore, UnwritableFileIsAnError) {
    auto folder = fresh_folder();
    std::filesystem::create_directory(folder / "history.sqlite"); // a folder in the file's place
    // Constructed outside the EXPECT_THROW: the constructor must get by without an error, which is
    // due only when a visit is to be written.
    HistoryStore store(folder / "history.sqlite", 20);
    EXPECT_THROW(store.AddVisit("https://a.example/", "", history_now()), HistoryError);
}

// A port on which nothing listens: connections to it are refused.
int closed_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port in `address` is still zero, which lets the system pick a free one; getsockname()
    // then puts the chosen number into the same structure. listen() is never called.
    bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

// The browser control records what it completes.
class VisitRecording : public BrowserTest {
protected:
    // Gathers the visits from `since` on by asking for the hosts first and then for the pages of
    // each. The result maps address to title, so repeated visits to a page make one entry.
    std::map<std::string, std::string> visits_since(std::int64_t since) {
        std::map<std::string, std::string> titles;
        auto& history = history_store();
        for (const std::string& host : history.Hosts(since, history_now() + 1))
            for (const auto& page : history.Pages(host, since, history_now() + 1))
                titles[page.url] = page.title;
        return titles;
    }
};

TEST_F(VisitRecording, CompletedPagesWithTheirTitles) {
    // Taken before the first load, so that visits already in the store are left out.
    std::int64_t since = history_now();
    // The title is set 100 ms after the load event, when the visit may already be recorded, so it
    // has to reach the existing entry.
    server.route("/late-title", [](const Request&) {
        return Response{.body = "<body><script>addEventListener('load', () => setTimeout(() => "
                                "{ document.title = 'Late title'; }, 100));</script>x</body>"};
    });
    load(server.url("/page_a.html"));
    load(server.url("/late-title"));
    // load() returns once the page is complete, which can be before the title changes; hence the
    // repeated look into the store. A missing address reads as an empty title and the wait goes
    // on.
    ASSERT_TRUE(
        run_until([&] { return visits_since(since)[server.url("/late-title")] == "Late title"; }));
    load("about:blank");
    load(std::string(kStartPageAddress));
    auto visits = visits_since(since);
    // Four loads but two visits: the blank page and the start page are not recorded.
    EXPECT_EQ(visits.size(), 2u);
    EXPECT_EQ(visits[server.url("/page_a.html")], "Page A");
}

TEST_F(VisitRecording, FailedLoadsAndTheirErrorPagesAreNotVisits) {
    std::int64_t since = history_now();
    std::string refused = "http://127.0.0.1:" + std::to_string(closed_port()) + "/refused";
    browser->Navigate(refused);
    // Waits for the error page by its title and for the browser to be idle, since a visit could be
    // recorded as late as the end of that page's own load.
    bool shown = run_until([&] {
        return browser->LocationName() == "This page could not be loaded" && !browser->Busy();
    });
    ASSERT_TRUE(shown) << browser->LocationName() << " " << browser->LocationURL();
    // That something does not happen cannot be waited for, so a wrongly recorded visit gets 300 ms
    // to turn up.
    run_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(visits_since(since).empty());
    // A good page afterwards shows that recording was working, so the empty result above means
    // something.
    load(server.url("/page_b.html"));
    EXPECT_EQ(visits_since(since).size(), 1u);
}

} // namespace
} // namespace testing_support
