#include "places/history_store.h"

#include "base/database_files.h"
#include "base/settings.h"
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

// The file is damaged (or is no database at all).
struct Corrupt {};
// Another connection holds the lock the work needs.
struct Busy {};
// What went wrong, as the user is told of it: once for each kind, whatever the reason in detail
// (reading and writing the same broken file fail with different reasons).
enum Incident : int { kOther, kReadOnly, kLocked, kDamaged, kMovedAside };

// Any other failure.
struct Failure {
    std::string reason;
    Incident incident = kOther;
};

void check(sqlite3* db, int rc) {
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return;
    int primary = rc & 0xFF;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        throw Corrupt{};
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        throw Busy{};
    int error = db ? sqlite3_system_errno(db) : 0;
    bool read_only = primary == SQLITE_READONLY ||
                     (primary == SQLITE_CANTOPEN && (error == EACCES || error == EROFS));
    throw Failure{db ? sqlite3_errmsg(db) : sqlite3_errstr(rc), read_only ? kReadOnly : kOther};
}

struct Finalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// One prepared statement with its arguments bound in order.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        sqlite3_stmt* raw = nullptr;
        check(db, sqlite3_prepare_v2(db, sql, -1, &raw, nullptr));
        statement_.reset(raw);
    }
    Statement& bind(std::int64_t value) {
        check(db_, sqlite3_bind_int64(statement_.get(), ++bound_, value));
        return *this;
    }
    Statement& bind(const std::string& value) {
        check(db_, sqlite3_bind_text(statement_.get(), ++bound_, value.data(),
                                     static_cast<int>(value.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // True while there is a row.
    bool step() {
        int rc = sqlite3_step(statement_.get());
        check(db_, rc);
        return rc == SQLITE_ROW;
    }
    std::string text(int column) {
        const auto* value =
            reinterpret_cast<const char*>(sqlite3_column_text(statement_.get(), column));
        return value ? std::string(value, static_cast<std::size_t>(
                                              sqlite3_column_bytes(statement_.get(), column)))
                     : std::string();
    }

private:
    sqlite3* db_;
    std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
    int bound_ = 0;
};

void exec(sqlite3* db, const char* sql) {
    check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

// Titles are one line: control characters become blanks.
std::string one_line(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return text;
}

} // namespace

void HistoryStore::Closer::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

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

HistoryStore::Connection HistoryStore::open_connection(int flags, const std::string& name) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    Connection db(raw);
    check(db.get(), rc);
    sqlite3_busy_timeout(db.get(), busy_timeout_ms_);
    return db;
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
        reader_ = open_connection(SQLITE_OPEN_READONLY, file_.string());
        reader_snapshot_ = false;
        check(reader_.get(), sqlite3_exec(reader_.get(), "SELECT 1 FROM sqlite_master LIMIT 1",
                                          nullptr, nullptr, nullptr));
    } catch (const Failure&) {
        reader_.reset();
        // Even a reader needs the log's shared memory file, which a folder that cannot be
        // written cannot take: the file as it is then, read without locks.
        g_autofree char* uri = g_filename_to_uri(file_.c_str(), nullptr, nullptr);
        if (!uri)
            throw Failure{"the file name cannot be used"};
        reader_ = open_connection(SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                                  std::string(uri) + "?immutable=1");
        reader_snapshot_ = true;
    }
    return reader_.get();
}

sqlite3* HistoryStore::writer() {
    if (writer_)
        return writer_.get();
    Connection db = open_connection(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, file_.string());
    try {
        exec(db.get(), "PRAGMA journal_mode=WAL");
        exec(db.get(), "PRAGMA synchronous=NORMAL");
        exec(db.get(), kSchema);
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
    std::filesystem::path corrupt = file_;
    corrupt += ".corrupt";
    std::error_code error;
    std::filesystem::rename(file_, corrupt, error);
    if (error)
        throw Failure{"the file is damaged and cannot be moved aside (" + error.message() + ")",
                      kDamaged};
    move_database_companions(file_, corrupt);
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
            return work();
        } catch (const Corrupt&) {
            move_aside();
        }
        try {
            return work();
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
