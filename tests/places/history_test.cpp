// The history: its SQLite file, and the grouping of the History folder by day and site with a
// fixed clock.

#include "support/folders.h"
#include "support/history_fixture.h"
#include "support/main_loop.h"
#include "support/recorded_messages.h"

#include "places/history_folder.h"
#include "places/history_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace testing_support {
namespace {

using namespace platform;

// Gives the moment in microseconds since the Unix epoch: GLib returns whole seconds, which are
// scaled by G_USEC_PER_SEC. The fields are read in the local time zone, so an hour of 0 is local
// midnight, where the day groups begin. The date must exist, since GLib returns null for one that
// does not.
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
        // The folder asks this source for its store and its time. Both lambdas go through `this`,
        // so visits added or a clock changed after this line are seen as well.
        SetHistorySource({[this]() -> HistoryStore& { return store; }, [this] { return now; }});
    }
    // The source still refers to this fixture, so it is emptied in the destructor body, which runs
    // before the members are destroyed.
    ~HistoryFolderTest() override { SetHistorySource({}); }

    // Display names of a folder's children as listed; with `info_tips`, the info tip of each.
    std::vector<std::string> listing(IShellFolder& folder, bool info_tips = false) {
        std::vector<std::string> names;
        auto children =
            folder.EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN);
        // EXPECT_TRUE records a failure but carries on, so the loop below tests the pointer again:
        // a folder that gives no enumerator yields an empty list, not a crash.
        EXPECT_TRUE(children);
        while (children) {
            ShellIdList child{children->Next()};
            if (!child)
                break;
            // A child without a name is listed as "?", so that it shows up as a mismatch instead
            // of going missing. With `info_tips`, a child that offers no tip object keeps its
            // display name.
            std::string name = folder.GetDisplayNameOf(child.get(), SHGDN_NORMAL).value_or("?");
            if (info_tips)
                if (auto info = folder.GetQueryInfo(child.get()))
                    name = info->GetInfoTip(0).value_or("?");
            names.push_back(name);
        }
        return names;
    }
    // Opens the first child whose display name equals `name`, or returns null when there is none.
    // Hidden items are not asked for here, unlike in listing().
    std::shared_ptr<IShellFolder> child_named(IShellFolder& folder, const std::string& name) {
        auto children = folder.EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
        while (ShellIdList child{children->Next()})
            if (folder.GetDisplayNameOf(child.get(), SHGDN_NORMAL) == name)
                return folder.BindToObject(child.get());
        return nullptr;
    }

    // The order of these members matters. The store is built from `file` and reports into
    // `problems`, so it comes last: it is constructed after both and destroyed before them.
    std::filesystem::path file;
    std::int64_t now = local_time(2024, 5, 15, 12); // a Wednesday
    std::vector<std::string> problems;
    HistoryStore store;
};

// The count is Today, plus the earlier days since Monday, plus three whole weeks: 1 + 2 + 3 = 6 on
// Wednesday, 1 + 0 + 3 = 4 on Monday and 1 + 6 + 3 = 10 on Sunday.
TEST(HistoryGroups, DaysOfThisWeekThenWeeks) {
    auto names = [](std::int64_t at) {
        std::vector<std::string> list;
        for (const HistoryGroup& group : HistoryGroups(at))
            list.push_back(group.name);
        return list;
    };
    EXPECT_EQ(names(local_time(2024, 5, 15)), // Wednesday
              (std::vector<std::string>{"Today", "Tuesday", "Monday", "Last Week", "2 Weeks Ago",
                                        "3 Weeks Ago"}));
    // Weeks begin on Monday, so the day before, Sunday 12 May, already belongs to Last Week and
    // gets no group of its own.
    EXPECT_EQ(names(local_time(2024, 5, 13)), // Monday
              (std::vector<std::string>{"Today", "Last Week", "2 Weeks Ago", "3 Weeks Ago"}));
    EXPECT_EQ(names(local_time(2024, 5, 19)).size(), 10u); // Sunday: six earlier days
    // The ranges tile the time from three weeks before this week's Monday, newest first.
    auto groups = HistoryGroups(local_time(2024, 5, 15, 23, 59));
    // The clock reads 23:59 here, which shows that Today starts at local midnight and not a number
    // of hours before the present.
    EXPECT_EQ(groups.front().from, local_time(2024, 5, 15, 0));
    EXPECT_EQ(groups[1].from, local_time(2024, 5, 14, 0));
    EXPECT_EQ(groups[3].to, local_time(2024, 5, 13, 0)); // Last Week ends at this week's Monday
    // Three weeks before Monday 13 May is Monday 22 April; anything older is in no group.
    EXPECT_EQ(groups.back().from, local_time(2024, 4, 22, 0));
    // The list runs from newest to oldest, so the end of each range must equal the start of the
    // one before it. A gap would lose visits, an overlap would show them twice.
    for (std::size_t i = 1; i < groups.size(); ++i)
        EXPECT_EQ(groups[i].to, groups[i - 1].from) << groups[i].name;
}

TEST_F(HistoryFolderTest, GroupsByDayThenSiteThenPage) {
    store.AddVisit("https://www.example.org/a", "Page A", local_time(2024, 5, 15, 9));
    store.AddVisit("https://www.example.org/b", "", local_time(2024, 5, 15, 10));
    store.AddVisit("https://www.example.org/a", "Page A, later", local_time(2024, 5, 15, 11));
    // This is the newest visit to the page but it has no title. The page must keep the latest
    // title that is not empty, from 11:00, and not fall back to its address.
    store.AddVisit("https://www.example.org/a", "", local_time(2024, 5, 15, 11, 30));
    // A file address has no host to group by; its visits appear under "My Computer".
    store.AddVisit("file:///home/me/notes.html", "Notes", local_time(2024, 5, 15, 8));
    // The capital in the host is deliberate: the site is expected in lower case, so spellings that
    // differ only in case share one entry.
    store.AddVisit("http://News.example.net/", "News", local_time(2024, 5, 13, 8));
    // 1 May lies in the week from 29 April to 5 May, two weeks before the one that starts on 13
    // May.
    store.AddVisit("http://old.example.net/", "Old", local_time(2024, 5, 1, 8));
    // 1 April is before 22 April, where the oldest group starts, so this visit is stored but
    // appears nowhere.
    store.AddVisit("http://older.example.net/", "Gone", local_time(2024, 4, 1, 8));
    auto history = MakeHistoryFolder();
    // Groups without visits, here Tuesday, Last Week and 3 Weeks Ago, are left out. The order of
    // the groups is part of the result, so this list is compared unsorted.
    EXPECT_EQ(listing(*history), (std::vector<std::string>{"Today", "Monday", "2 Weeks Ago"}));

    auto today = child_named(*history, "Today");
    ASSERT_TRUE(today);
    auto sites = listing(*today);
    // Sites, and the pages below, are sorted before comparing, so the test does not depend on the
    // order in which the folder lists them.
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
    // A tip is the title, a line break and the address. Without a title the line break stays,
    // which also puts that tip first after sorting.
    EXPECT_EQ(tips, (std::vector<std::string>{"\nhttps://www.example.org/b",
                                              "Page A, later\nhttps://www.example.org/a"}));
}

TEST_F(HistoryFolderTest, EmptyHistoryHasNoGroups) {
    EXPECT_TRUE(listing(*MakeHistoryFolder()).empty());
    // The visit is dated 13:00 while the clock stands at 12:00. Today's range must reach beyond
    // the present, or a page visited before the clock was set back would vanish from the folder.
    store.AddVisit("https://future.example/", "Clock ahead",
                   now + std::int64_t{3600} * G_USEC_PER_SEC);
    EXPECT_EQ(listing(*MakeHistoryFolder()), (std::vector<std::string>{"Today"}));
}

TEST_F(HistoryFolderTest, TitlesArriveLater) {
    // The number returned by AddVisit is the handle through which a title that comes later finds
    // its visit.
    std::int64_t visit = store.AddVisit("https://a.example/", "", now);
    store.SetTitle(visit, "Arrived\nlate");
    // The range ends at `now + 1` so that it covers a visit made at exactly `now`.
    ASSERT_EQ(store.Pages("a.example", 0, now + 1).size(), 1u);
    // The line break in the title has become a space, which keeps the title on one line in lists
    // and in the two-line info tip.
    EXPECT_EQ(store.Pages("a.example", 0, now + 1)[0].title, "Arrived late");
}

// An item ID list may come from outside and be cut short: describing or naming it is no failure.
TEST(HistoryFolder, ShortItemsAreNoFailure) {
    // The group item is complete, with 16 bytes between its letter and its name. The site item
    // below it has only 15 bytes after its letter, so just the last item of the list is cut short.
    std::string group = "g" + std::string(16, '\0') + "Today";
    std::string short_site = "s" + std::string(15, '\0');
    ShellIdList list = MakeIdList({"H", group, short_site});
    auto desktop = SHGetDesktopFolder();
    std::optional<ItemDescription> description;
    EXPECT_NO_THROW(description = desktop->Describe(list.get()));
    EXPECT_TRUE(description);
    EXPECT_EQ(desktop->GetDisplayNameOf(list.get(), SHGDN_NORMAL), std::nullopt);
}

TEST(HistoryStore, KeepsOnlyTheDaysToKeep) {
    auto file = fresh_folder() / "history.sqlite";
    std::int64_t now = history_now();
    std::int64_t day = std::int64_t{86400} * G_USEC_PER_SEC;
    {
        // This store keeps 3650 days, so both visits survive it. The inner scope closes it before
        // the same file is opened again with a shorter limit.
        HistoryStore store(file, 3650);
        store.AddVisit("https://old.example/", "", now - 30 * day);
        store.AddVisit("https://recent.example/", "", now - 2 * day);
    }
    HistoryStore reopened(file, 20);
    // With 20 days to keep, the visit from 30 days ago is gone and the one from 2 days ago
    // remains.
    EXPECT_FALSE(reopened.AnyVisit(0, now - 20 * day));
    EXPECT_TRUE(reopened.AnyVisit(now - 20 * day, now));
    // Zero days to keep means that nothing is recorded: AddVisit returns 0 and does not throw, so
    // 0 is never the number of a recorded visit.
    HistoryStore none(fresh_folder("none") / "history.sqlite", 0);
    EXPECT_EQ(none.AddVisit("https://a.example/", "", now), 0);
}

TEST(HistoryStore, DamagedFileIsMovedAsideOnce) {
    auto folder = fresh_folder();
    auto file = folder / "history.sqlite";
    // SQLite recognises a database by its header text, which these repeated bytes lack, so the
    // file is rejected as not being one.
    std::string junk(8192, '\x5A');
    write_file(file, junk);
    write_file(folder / "history.sqlite-wal", "stale");
    std::vector<std::string> problems;
    HistoryStore store(file, 20, [&](const std::string& text) { problems.push_back(text); });
    std::int64_t now = history_now();
    // A positive number shows that the visit that met the damage was itself stored in the fresh
    // file.
    EXPECT_GT(store.AddVisit("https://a.example/", "A", now), 0);
    EXPECT_TRUE(store.AnyVisit(now, now + 1));
    EXPECT_EQ(read_file(folder / "history.sqlite.corrupt"), junk);
    // The fresh database may have a log of its own under this name, so the check is only that the
    // old one is not there: it must not be taken for the log of the new file.
    EXPECT_FALSE(std::filesystem::exists(folder / "history.sqlite-wal") &&
                 read_file(folder / "history.sqlite-wal") == "stale");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("history.sqlite.corrupt"), std::string::npos) << problems[0];
    // The fresh file is a database in write-ahead-log mode.
    sqlite3* db = nullptr;
    // Write-ahead-log mode is recorded in the database file, so a second connection can read it
    // back while the store is still open.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* mode = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(mode);
    sqlite3_close(db);
}

TEST(HistoryStore, UnwritableFileIsAnError) {
    auto folder = fresh_folder();
    std::filesystem::create_directory(folder / "history.sqlite"); // a folder in the file's place
    // The constructor stands outside any check, so it must not throw even here; the error surfaces
    // at the first write.
    HistoryStore store(folder / "history.sqlite", 20);
    EXPECT_THROW(store.AddVisit("https://a.example/", "", history_now()), HistoryError);
}

// A history file holding two visits of one site, closed again as the program leaves it when it
// ends (no log beside it).
std::filesystem::path history_with_visits(const std::filesystem::path& folder, std::int64_t now) {
    auto file = folder / "history.sqlite";
    // The store is a local, so it is closed on return, before a caller locks the file or makes its
    // folder read-only.
    HistoryStore store(file, 20);
    store.AddVisit("https://a.example/one", "One", now - 2000);
    store.AddVisit("https://a.example/two", "Two", now - 1000);
    return file;
}

// The rows of the file as another program reads them: "url title", oldest first.
std::vector<std::string> rows_in(const std::filesystem::path& file) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    // This connection is separate from the store's, so it sees only what has been committed to the
    // file, not visits that the store still holds in memory.
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT url, title FROM visits ORDER BY id", -1, &query, nullptr) ==
        SQLITE_OK)
        while (sqlite3_step(query) == SQLITE_ROW)
            rows.push_back(
                std::string(reinterpret_cast<const char*>(sqlite3_column_text(query, 0))) + " " +
                reinterpret_cast<const char*>(sqlite3_column_text(query, 1)));
    // If the query could not be prepared the pointer is still null, which sqlite3_finalize
    // accepts, and the result is an empty list.
    sqlite3_finalize(query);
    sqlite3_close(db);
    return rows;
}

TEST(HistoryStore, LockedOrReadOnlyHistoryIsStillRead) {
    for (bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "locked by another program" : "read-only data folder");
        auto folder = fresh_folder(locked ? "locked" : "read-only");
        std::int64_t now = history_now();
        auto file = history_with_visits(folder, now);
        std::vector<std::string> problems;
        // The guards are set only after the history has been written. They are declared before the
        // store, so the store also closes while the file is locked or the folder read-only.
        std::optional<LockedHistory> lock;
        std::optional<ReadOnlyFolder> read_only;
        if (locked)
            lock.emplace(file);
        else
            read_only.emplace(folder);
        HistoryStore store(file, 20, [&](const std::string& text) { problems.push_back(text); });
        EXPECT_TRUE(store.AnyVisit(0, now + 1));
        EXPECT_EQ(store.Hosts(0, now + 1), (std::vector<std::string>{"a.example"}));
        auto pages = store.Pages("a.example", 0, now + 1);
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_EQ(pages[0].title + pages[1].title, "OneTwo");
        EXPECT_TRUE(problems.empty()) << problems.front();
    }
}

TEST(HistoryStore, VisitsThatMeetABusyHistoryWaitAndAreWritten) {
    auto folder = fresh_folder();
    std::int64_t now = history_now();
    auto file = history_with_visits(folder, now);
    std::vector<std::string> problems;
    HistoryStore store(file, 20, [&](const std::string& text) { problems.push_back(text); });
    LockedHistory lock(file);
    std::int64_t first = 0;
    EXPECT_NO_THROW(first = store.AddVisit("https://b.example/", "", now));
    // The visit has a number although its row cannot be written yet, so the caller can name it in
    // SetTitle at once.
    EXPECT_NE(first, 0);
    store.SetTitle(first, "Title\tthat came later");
    EXPECT_NO_THROW(store.AddVisit("https://c.example/", "C", now + 1));
    // The lock holds back writers but not readers, so the two old rows can be counted while the
    // two new visits wait.
    EXPECT_EQ(rows_in(file).size(), 2u); // not yet
    // Retried meanwhile, still locked: time to give up or write out of order, which it must not.
    run_for(std::chrono::milliseconds(1500));
    lock.Release();
    // Written in order once the lock goes, with nothing else happening.
    EXPECT_TRUE(run_until([&] { return rows_in(file).size() == 4; }));
    EXPECT_EQ(rows_in(file),
              (std::vector<std::string>{"https://a.example/one One", "https://a.example/two Two",
                                        "https://b.example/ Title that came later",
                                        "https://c.example/ C"}));
    // A title arriving after the late write goes to the same row.
    store.SetTitle(first, "Final title");
    // No main loop runs between the two calls: once the file is free, a title is written
    // immediately. The number given out before the late write still leads to the third row.
    EXPECT_EQ(rows_in(file)[2], "https://b.example/ Final title");
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST(HistoryStore, OneIncidentIsToldOnce) {
    for (bool read_only : {true, false}) {
        SCOPED_TRACE(read_only ? "read-only data folder" : "a folder in the file's place");
        auto folder = fresh_folder(read_only ? "told-read-only" : "told-folder");
        auto file = folder / "history.sqlite";
        if (read_only)
            history_with_visits(folder, history_now());
        else
            std::filesystem::create_directory(file);
        std::vector<std::string> problems;
        // Collects message boxes. The problem callback is the one place where the incident may be
        // told, so this must stay empty.
        testing_support::RecordedMessages boxes;
        {
            std::optional<ReadOnlyFolder> guard;
            if (read_only)
                guard.emplace(folder);
            HistoryStore store(file, 20,
                               [&](const std::string& text) { problems.push_back(text); });
            // Clearing the history is the user's own command, which shows its error itself.
            EXPECT_THROW(store.Prune(std::numeric_limits<std::int64_t>::max()), HistoryError);
            // The failed Prune must not use up the single report either, since the visits below
            // still have to produce it.
            EXPECT_TRUE(problems.empty());
            SetHistorySource(
                {[&]() -> HistoryStore& { return store; }, [] { return history_now(); }});
            auto history = MakeHistoryFolder();
            auto groups = history->EnumObjects(SHCONTF_FOLDERS);
            // An unreadable history gives no enumerator at all, which callers can tell apart from
            // an empty one.
            EXPECT_EQ(groups != nullptr, read_only); // the history it holds is still listed
            for (int visit = 0; visit < 2; ++visit)
                EXPECT_THROW(store.AddVisit("https://b.example/", "B", history_now()),
                             HistoryError);
            history->EnumObjects(SHCONTF_FOLDERS);
            // Runs whatever is still queued, so that a late second message would be counted below.
            run_pending();
            // The source refers to the local store, so it is emptied before the scope ends.
            SetHistorySource({});
        }
        EXPECT_TRUE(boxes.messages.empty()) << boxes.messages.front().text;
        ASSERT_EQ(problems.size(), 1u) << testing::PrintToString(problems);
        // A folder that cannot be written leaves the history readable: the message says so.
        EXPECT_EQ(problems[0].rfind(read_only ? "The history cannot be saved: " + folder.string()
                                              : "The history in " + file.string(),
                                    0),
                  0u)
            << problems[0];
    }
}

TEST(HistoryStore, DamagedFileTakesItsLogAlong) {
    auto folder = fresh_folder();
    auto file = folder / "history.sqlite";
    write_file(file, std::string(8192, '\x5A'));
    write_file(folder / "history.sqlite-wal", "the log");
    write_file(folder / "history.sqlite-shm", "its index");
    // The name that the index will move to is already taken. The move has to replace this file, or
    // an index from another database would lie beside the one set aside now.
    write_file(folder / "history.sqlite.corrupt-shm", "from a file moved aside before");
    HistoryStore store(file, 20);
    EXPECT_GT(store.AddVisit("https://a.example/", "A", history_now()), 0);
    EXPECT_EQ(read_file(folder / "history.sqlite.corrupt-wal"), "the log");
    // The index is rebuilt by whoever opens the file; it goes along all the same.
    EXPECT_TRUE(std::filesystem::exists(folder / "history.sqlite.corrupt-shm"));
    EXPECT_NE(read_file(folder / "history.sqlite.corrupt-shm"), "from a file moved aside before");
}

} // namespace
} // namespace testing_support
