#include "places/history_store.h"

#include "base/settings.h"
#include "base/sqlite.h"
#include "base/user_message.h"

#include <glib.h>
#include <glibmm/main.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <map>

namespace platform {
namespace {

constexpr std::int64_t kMicrosPerDay = 86'400'000'000;
constexpr std::int64_t kMicrosPerHour = 3'600'000'000;
constexpr int kBusyTimeoutMs = 1000;
constexpr unsigned kRetrySeconds = 1;

const char* const kSchema = "CREATE TABLE IF NOT EXISTS visits("
                            "  id INTEGER PRIMARY KEY,"
                            "  url TEXT NOT NULL,"
                            "  host TEXT NOT NULL,"
                            "  title TEXT NOT NULL DEFAULT '',"
                            "  time INTEGER NOT NULL);"
                            "CREATE INDEX IF NOT EXISTS visits_by_time ON visits(time, host);"
                            "CREATE INDEX IF NOT EXISTS visits_by_host ON visits(host, time);";

using sqlite::Busy;
using sqlite::Corrupt;
using sqlite::Statement;

// What went wrong, as the user is told of it: once for each kind, whatever the reason in detail
// (reading and writing the same broken file fail with different reasons).
enum Incident : int { kOther, kReadOnly, kLocked, kDamaged, kMovedAside };

// A failure of the store's own, beside those of SQLite.
struct Failure {
    std::string reason;
    Incident incident = kOther;
};

// Runs the work with SQLite's failures told as the store's own.
template <typename Work> auto as_own_failure(Work& work) {
    try {
        return work();
    } catch (const sqlite::Failure& failure) {
        throw Failure{failure.reason, failure.read_only ? kReadOnly : kOther};
    }
}

// Titles are one line: control characters become blanks.
std::string one_line(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return text;
}

} // namespace

HistoryStore::HistoryStore(std::filesystem::path file, int days_to_keep, ProblemHandler on_problem)
    : file_(std::move(file)), days_to_keep_(days_to_keep < 0 ? 0 : days_to_keep),
      on_problem_(std::move(on_problem)), busy_timeout_ms_(kBusyTimeoutMs) {}

HistoryStore::~HistoryStore() {
    try {
        if (!waiting_.empty())
            write_waiting(false, 0);
    } catch (...) {
        // What the database does not take now is lost.
    }
    retry_.disconnect();
}

sqlite3* HistoryStore::reader() {
    if (writer_)
        return writer_.get();
    if (reader_)
        return reader_.get();
    std::error_code ignored;
    if (!std::filesystem::exists(file_, ignored))
        return nullptr; // no visits yet
    try {
        reader_ = sqlite::open(file_.string(), SQLITE_OPEN_READONLY, busy_timeout_ms_);
        reader_snapshot_ = false;
        sqlite::exec(reader_.get(), "SELECT 1 FROM sqlite_master LIMIT 1");
    } catch (const sqlite::Failure&) {
        reader_.reset();
        // Even a reader needs the log's shared memory file, which a folder that cannot be
        // written cannot take: the file as it is then, read without locks.
        g_autofree char* uri = g_filename_to_uri(file_.c_str(), nullptr, nullptr);
        if (!uri)
            throw Failure{"the file name cannot be used"};
        reader_ = sqlite::open(std::string(uri) + "?immutable=1",
                               SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, busy_timeout_ms_);
        reader_snapshot_ = true;
    }
    return reader_.get();
}

sqlite3* HistoryStore::writer() {
    if (writer_)
        return writer_.get();
    sqlite::Connection db =
        sqlite::open(file_.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, busy_timeout_ms_);
    try {
        sqlite::use_write_ahead_log(db.get());
        sqlite::exec(db.get(), kSchema);
    } catch (const Corrupt&) {
        // Closing the last connection deletes the log: it stays open until the log has gone
        // aside with the file.
        reader_ = std::move(db);
        reader_snapshot_ = false;
        throw;
    }
    writer_ = std::move(db);
    reader_.reset();
    return writer_.get();
}

void HistoryStore::report(int incident, const std::string& text) {
    if (on_problem_ && reported_.insert(incident).second)
        on_problem_(text);
}

void HistoryStore::move_aside() {
    if (moved_aside_)
        throw Failure{"the file is damaged", kDamaged};
    // Closing the connections would delete the log; they close once it has been moved.
    struct Close {
        HistoryStore& store;
        ~Close() {
            store.writer_.reset();
            store.reader_.reset();
        }
    } close{*this};
    std::error_code error;
    std::filesystem::path corrupt = sqlite::move_aside(file_, error);
    if (error)
        throw Failure{"the file is damaged and cannot be moved aside (" + error.message() + ")",
                      kDamaged};
    moved_aside_ = true;
    report(kMovedAside, "The history file was damaged. It was moved aside as " + corrupt.string() +
                            " and a new history was started.");
}

// Runs the work; a damaged file is moved aside once and the work is tried again on a fresh one.
// Failures are thrown as HistoryError, and told unless `tell` is false (when the caller shows
// the error); a busy database is left to the caller.
template <typename Work> auto HistoryStore::guarded(Work&& work, bool tell) {
    try {
        try {
            return as_own_failure(work);
        } catch (const Corrupt&) {
            move_aside();
        }
        try {
            return as_own_failure(work);
        } catch (const Corrupt&) {
            throw Failure{"the file is damaged", kDamaged};
        }
    } catch (const Failure& failure) {
        std::string text =
            failure.incident == kReadOnly
                ? "The history cannot be saved: " + file_.parent_path().string() +
                      " cannot be written. The history is still shown, but the pages you visit "
                      "are not added to it."
                : "The history in " + file_.string() + " cannot be used: " + failure.reason + ".";
        if (tell)
            report(failure.incident, text);
        throw HistoryError(text);
    }
}

// Reading: a database that stays busy is a failure like any other.
template <typename Read> auto HistoryStore::read(Read&& work) {
    struct DropSnapshot {
        HistoryStore& store;
        ~DropSnapshot() {
            if (store.reader_snapshot_)
                store.reader_.reset();
        }
    } drop{*this};
    return guarded([&] {
        try {
            return work(reader());
        } catch (const Busy&) {
            throw Failure{"another program keeps it locked", kLocked};
        }
    });
}

std::int64_t HistoryStore::kept_from() const {
    return history_now() - days_to_keep_ * kMicrosPerDay;
}

std::int64_t HistoryStore::AddVisit(const std::string& url, const std::string& title,
                                    std::int64_t time) {
    if (days_to_keep_ == 0)
        return 0;
    if (time - last_prune_ > kMicrosPerHour) {
        change(
            {Change::Kind::Prune, ++next_serial_, 0, "", "", time - days_to_keep_ * kMicrosPerDay});
        last_prune_ = time;
    }
    std::int64_t serial = ++next_serial_;
    change({Change::Kind::Visit, serial, -serial, url, one_line(title), time});
    auto written = written_late_.find(-serial);
    if (written == written_late_.end())
        return -serial; // waits
    std::int64_t id = written->second;
    written_late_.erase(written);
    return id;
}

void HistoryStore::SetTitle(std::int64_t visit, const std::string& title) {
    if (visit == 0)
        return;
    for (Change& waiting : waiting_)
        if (waiting.kind == Change::Kind::Visit && waiting.visit == visit) {
            waiting.title = one_line(title);
            return;
        }
    change({Change::Kind::Title, ++next_serial_, visit, "", one_line(title), 0});
}

void HistoryStore::Prune(std::int64_t before) {
    // Asked for by the user, who is shown its error by the caller.
    change({Change::Kind::Prune, ++next_serial_, 0, "", "", before, false});
}

void HistoryStore::change(Change change) {
    // Changes that wait met a busy database a moment ago: no waiting for it again.
    bool quick = !waiting_.empty();
    std::int64_t own = change.serial;
    waiting_.push_back(std::move(change));
    write_waiting(quick, own);
}

void HistoryStore::write_waiting(bool quick, std::int64_t own) {
    struct BusyTimeout {
        HistoryStore& store;
        void set(int milliseconds) {
            store.busy_timeout_ms_ = milliseconds;
            if (store.writer_)
                sqlite3_busy_timeout(store.writer_.get(), milliseconds);
        }
        ~BusyTimeout() { set(kBusyTimeoutMs); }
    } busy_timeout{*this};
    busy_timeout.set(quick ? 0 : kBusyTimeoutMs);
    std::exception_ptr own_failure;
    while (!waiting_.empty()) {
        const Change& next = waiting_.front();
        try {
            guarded([&] { apply(waiting_.front()); }, next.serial != own || next.told_here);
        } catch (const Busy&) {
            if (!retry_.connected())
                retry_ = Glib::signal_timeout().connect_seconds(
                    [this] {
                        write_waiting(true, 0);
                        return !waiting_.empty();
                    },
                    kRetrySeconds);
            break;
        } catch (const HistoryError&) {
            // Told to the user; the change cannot be written and goes.
            if (waiting_.front().serial == own)
                own_failure = std::current_exception();
        }
        waiting_.pop_front();
    }
    if (own_failure)
        std::rethrow_exception(own_failure);
}

void HistoryStore::apply(Change& change) {
    sqlite3* db = writer();
    switch (change.kind) {
    case Change::Kind::Visit:
        Statement(db, "INSERT INTO visits(url, host, title, time) VALUES(?, ?, ?, ?)")
            .bind(change.url)
            .bind(HostOf(change.url))
            .bind(change.title)
            .bind(change.time)
            .step();
        written_late_[change.visit] = sqlite3_last_insert_rowid(db);
        break;
    case Change::Kind::Title: {
        std::int64_t id = change.visit;
        if (id < 0) {
            auto written = written_late_.find(id);
            if (written == written_late_.end())
                return; // the visit could not be written
            id = written->second;
        }
        Statement(db, "UPDATE visits SET title = ? WHERE id = ?")
            .bind(change.title)
            .bind(id)
            .step();
        break;
    }
    case Change::Kind::Prune:
        Statement(db, "DELETE FROM visits WHERE time < ?").bind(change.time).step();
        break;
    }
}

bool HistoryStore::AnyVisit(std::int64_t from, std::int64_t to) {
    return read([&](sqlite3* db) {
        return db && Statement(db, "SELECT 1 FROM visits WHERE time >= ? AND time < ? LIMIT 1")
                         .bind(std::max(from, kept_from()))
                         .bind(to)
                         .step();
    });
}

std::vector<std::string> HistoryStore::Hosts(std::int64_t from, std::int64_t to) {
    return read([&](sqlite3* db) {
        std::vector<std::string> hosts;
        if (!db)
            return hosts;
        Statement query(db, "SELECT DISTINCT host FROM visits WHERE time >= ? AND time < ?");
        query.bind(std::max(from, kept_from())).bind(to);
        while (query.step())
            hosts.push_back(query.text(0));
        return hosts;
    });
}

std::vector<HistoryStore::Page> HistoryStore::Pages(const std::string& host, std::int64_t from,
                                                    std::int64_t to) {
    return read([&](sqlite3* db) {
        std::vector<Page> pages;
        if (!db)
            return pages;
        Statement query(db, "SELECT url, title FROM visits WHERE host = ? AND time >= ? AND "
                            "time < ? ORDER BY time");
        query.bind(host).bind(std::max(from, kept_from())).bind(to);
        std::map<std::string, std::string> titles;
        while (query.step()) {
            std::string title = query.text(1);
            std::string& kept = titles[query.text(0)];
            if (!title.empty())
                kept = std::move(title);
        }
        pages.reserve(titles.size());
        for (auto& [url, title] : titles)
            pages.push_back(Page{url, std::move(title)});
        return pages;
    });
}

std::string HistoryStore::HostOf(const std::string& url) {
    g_autoptr(GUri) uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri || g_strcmp0(g_uri_get_scheme(uri), "file") == 0)
        return {};
    const char* host = g_uri_get_host(uri);
    if (!host)
        return {};
    g_autofree char* lower = g_ascii_strdown(host, -1);
    return lower;
}

HistoryStore& history_store() {
    static HistoryStore store(data_directory() / "history.sqlite", settings().history_days,
                              [](const std::string& text) { ReportProblemOnce(text); });
    return store;
}

std::int64_t history_now() {
    return g_get_real_time();
}

} // namespace platform
