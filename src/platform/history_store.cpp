/*
 * Keeps the browsing history in an SQLite file that is opened by the first call needing it. Public
 * calls hand their SQL to guarded() as a piece of work; the work fetches the connection through
 * db(), runs short-lived Statement objects, and check() turns bad result codes into exceptions.
 * Damage travels as the internal Corrupt type, which guarded() answers by moving the file aside
 * and running the work again, while other failures leave as HistoryError. The connection, the last
 * prune time and the moved-aside flag are shared without a lock, so one store must not be used
 * from two threads at once.
 */
#include "history_store.h"

#include "settings.h"
#include "user_message.h"

#include <glib.h>
#include <sqlite3.h>

#include <map>

namespace platform {
namespace {

constexpr std::int64_t kMicrosPerDay = 86'400'000'000;
constexpr std::int64_t kMicrosPerHour = 3'600'000'000;
constexpr int kBusyTimeoutMs = 1000;

// Runs at each open, so every statement must tolerate existing tables. The time index serves
// pruning and the range queries; the host index serves Pages(), which fixes the host and then
// reads a time range in order.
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

// SQLite may return extended codes whose low byte is the primary one: SQLITE_CORRUPT_VTAB is 267,
// and 267 & 0xFF is 11, SQLITE_CORRUPT.
bool is_corruption(int rc) {
    int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

void check(sqlite3* db, int rc) {
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return;
    if (is_corruption(rc))
        throw Corrupt{};
    // The connection's message is the more exact one, but there is no connection to ask when
    // opening could not even allocate a handle.
    throw HistoryError(std::string("The history could not be used: ") +
                       (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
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
        // SQLite numbers parameters from 1, hence the increment before use. The order of the
        // bind() calls must match the order of the question marks.
        check(db_, sqlite3_bind_int64(statement_.get(), ++bound_, value));
        return *this;
    }
    Statement& bind(const std::string& value) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary such as the result of
        // HostOf() can be bound.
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
        // The text is fetched before its byte count, since fetching may convert the column and
        // change its length. A NULL column reads as an empty string.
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
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would otherwise be negative,
    // count as control characters and be blanked.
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
      on_problem_(std::move(on_problem)) {}

HistoryStore::~HistoryStore() = default;

void HistoryStore::open() {
    sqlite3* raw = nullptr;
    int rc =
        sqlite3_open_v2(file_.c_str(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite usually hands out a handle even when opening fails, so it is owned before the check
    // can throw.
    std::unique_ptr<sqlite3, Closer> db(raw);
    check(db.get(), rc);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    exec(db.get(), "PRAGMA journal_mode=WAL");
    exec(db.get(), "PRAGMA synchronous=NORMAL");
    exec(db.get(), kSchema);
    // Stored only once the schema is in place. If a step above throws, db_ stays null and the next
    // call opens the file afresh.
    db_ = std::move(db);
    last_prune_ = history_now();
    // Keeping 20 days puts the cutoff 20 * 86,400,000,000 = 1,728,000,000,000 microseconds before
    // now; a visit exactly at the cutoff stays.
    Statement(db_.get(), "DELETE FROM visits WHERE time < ?")
        .bind(last_prune_ - days_to_keep_ * kMicrosPerDay)
        .step();
}

sqlite3* HistoryStore::db() {
    if (!db_)
        open();
    return db_.get();
}

void HistoryStore::move_aside() {
    // The connection is closed first, so that nothing still uses the file while it is renamed.
    db_.reset();
    std::error_code ignored;
    std::filesystem::path corrupt = file_;
    corrupt += ".corrupt";
    // A failed rename is ignored here: the second attempt in guarded() then meets the same damaged
    // file and reports it.
    std::filesystem::rename(file_, corrupt, ignored);
    // The old log must not stay beside the new database, which would take these names for its own.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path part = file_;
        part += suffix;
        std::filesystem::remove(part, ignored);
    }
    moved_aside_ = true;
    if (on_problem_)
        on_problem_("The history file was damaged. It was moved aside as " + corrupt.string() +
                    " and a new history was started.");
}

// Runs the work; a damaged file is moved aside once and the work is tried again on a fresh one.
template <typename Work> auto HistoryStore::guarded(Work&& work) {
    // The work can run twice, so it must build its result from nothing each time; that is why the
    // callers declare their vectors and maps inside the lambda. The file is moved aside at most
    // once in the store's lifetime, and later damage goes straight to HistoryError.
    try {
        return work();
    } catch (const Corrupt&) {
        if (moved_aside_)
            throw HistoryError("The history file is damaged");
        move_aside();
    }
    try {
        return work();
    } catch (const Corrupt&) {
        throw HistoryError("The history file is damaged");
    }
}

std::int64_t HistoryStore::AddVisit(const std::string& url, const std::string& title,
                                    std::int64_t time) {
    // Returns before db(), so adding a visit does not create a file when nothing is kept.
    if (days_to_keep_ == 0)
        return 0;
    return guarded([&] {
        // Must come before the comparison below, because opening the file sets last_prune_.
        sqlite3* d = db();
        // Pruning follows the time of the visit, not the clock. After a prune at 10:00:00 a visit
        // at 11:00:00 exactly does not prune, one a microsecond later does.
        if (time - last_prune_ > kMicrosPerHour) {
            Prune(time - days_to_keep_ * kMicrosPerDay);
            last_prune_ = time;
        }
        Statement(d, "INSERT INTO visits(url, host, title, time) VALUES(?, ?, ?, ?)")
            .bind(url)
            .bind(HostOf(url))
            .bind(one_line(title))
            .bind(time)
            .step();
        // The id column is an INTEGER PRIMARY KEY and thus the rowid itself, so this is the id
        // SetTitle() expects.
        return static_cast<std::int64_t>(sqlite3_last_insert_rowid(d));
    });
}

void HistoryStore::SetTitle(std::int64_t visit, const std::string& title) {
    guarded([&] {
        // An id that matches no row changes nothing and raises no error.
        Statement(db(), "UPDATE visits SET title = ? WHERE id = ?")
            .bind(one_line(title))
            .bind(visit)
            .step();
    });
}

void HistoryStore::Prune(std::int64_t before) {
    guarded([&] { Statement(db(), "DELETE FROM visits WHERE time < ?").bind(before).step(); });
}

bool HistoryStore::AnyVisit(std::int64_t from, std::int64_t to) {
    return guarded([&] {
        return Statement(db(), "SELECT 1 FROM visits WHERE time >= ? AND time < ? LIMIT 1")
            .bind(from)
            .bind(to)
            .step();
    });
}

std::vector<std::string> HistoryStore::Hosts(std::int64_t from, std::int64_t to) {
    return guarded([&] {
        std::vector<std::string> hosts;
        Statement query(db(), "SELECT DISTINCT host FROM visits WHERE time >= ? AND time < ?");
        query.bind(from).bind(to);
        while (query.step())
            hosts.push_back(query.text(0));
        return hosts;
    });
}

std::vector<HistoryStore::Page> HistoryStore::Pages(const std::string& host, std::int64_t from,
                                                    std::int64_t to) {
    return guarded([&] {
        Statement query(db(), "SELECT url, title FROM visits WHERE host = ? AND time >= ? AND "
                              "time < ? ORDER BY time");
        query.bind(host).bind(from).bind(to);
        // Rows arrive oldest first, so a later title replaces an earlier one, but an empty title
        // does not. Titles "A", "", "B", "" for one address leave "B"; an address with only empty
        // titles still gets its entry.
        std::map<std::string, std::string> titles;
        while (query.step()) {
            std::string title = query.text(1);
            std::string& kept = titles[query.text(0)];
            if (!title.empty())
                kept = std::move(title);
        }
        std::vector<Page> pages;
        pages.reserve(titles.size());
        for (auto& [url, title] : titles)
            pages.push_back(Page{url, std::move(title)});
        return pages;
    });
}

std::string HistoryStore::HostOf(const std::string& url) {
    g_autoptr(GUri) uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    // An address that cannot be parsed, or has no host, is filed under "" just like a local file.
    if (!uri || g_strcmp0(g_uri_get_scheme(uri), "file") == 0)
        return {};
    const char* host = g_uri_get_host(uri);
    if (!host)
        return {};
    // Lowercase, so that Example.COM and example.com count as one site.
    g_autofree char* lower = g_ascii_strdown(host, -1);
    return lower;
}

HistoryStore& history_store() {
    // Built on the first call, which fixes the number of days: a later change of the setting does
    // not reach this store.
    static HistoryStore store(data_directory() / "history.sqlite", settings().history_days,
                              [](const std::string& text) { ReportProblemOnce(text); });
    return store;
}

std::int64_t history_now() {
    return g_get_real_time();
}

} // namespace platform
