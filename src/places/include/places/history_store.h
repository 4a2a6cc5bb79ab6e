#pragma once

#include "base/errors.h"
#include "base/sqlite.h"

#include <sigc++/connection.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace platform {

// The history database could not be read or written.
class HistoryError : public Error {
public:
    using Error::Error;
};

// The pages the browser completed, one row per visit, in an SQLite file (write-ahead log, a busy
// timeout for a second process). Times are microseconds since the Unix epoch.
//
// Reading never writes: a history that another program holds locked, or that lies in a folder
// that cannot be written, is still read. Changes that meet a database busy in another program
// wait in order and are written as soon as it is free again (retried every second from the main
// loop); other failures throw HistoryError. A file that turns out to be damaged is moved aside
// once, as "<file>.corrupt" with its "-wal" and "-shm" files, and a fresh one is started.
// `on_problem` hears of each kind of problem once (a file that cannot be written, one that cannot
// be used, ...), in one text.
class HistoryStore {
public:
    using ProblemHandler = std::function<void(const std::string&)>;

    // Opens on first use; reading an absent file finds no visits and creates nothing. Visits
    // older than `days_to_keep` days are never read, and dropped from the file hourly while visits
    // are added; 0 keeps no visits at all.
    HistoryStore(std::filesystem::path file, int days_to_keep, ProblemHandler on_problem = {});
    // Writes what still waits, if the database lets it.
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // Returns what SetTitle takes for the visit: its id, a negative number while it waits for a
    // busy database, or 0 when nothing is kept.
    std::int64_t AddVisit(const std::string& url, const std::string& title, std::int64_t time);
    void SetTitle(std::int64_t visit, const std::string& title);
    void Prune(std::int64_t before);

    // Whether a visit lies in [from, to).
    bool AnyVisit(std::int64_t from, std::int64_t to);
    // The sites of the visits in [from, to): their hosts, "" for local files. Unordered.
    std::vector<std::string> Hosts(std::int64_t from, std::int64_t to);
    struct Page {
        std::string url;
        std::string title; // the latest title the page had in the range, possibly empty
    };
    // The pages of one site in [from, to), one per address. Unordered.
    std::vector<Page> Pages(const std::string& host, std::int64_t from, std::int64_t to);

    // The site a visit is filed under: the host of a web address, "" for a local file.
    static std::string HostOf(const std::string& url);

private:
    // A change waiting to be written, in the order it was made.
    struct Change {
        enum class Kind { Visit, Title, Prune } kind;
        std::int64_t serial;
        std::int64_t visit = 0; // Visit: its waiting number (negative); Title: the visit named
        std::string url;
        std::string title;
        std::int64_t time = 0; // Visit: when; Prune: visits before this go
        bool told_here = true; // false: the caller shows its failure, if it fails at once
    };

    sqlite3* reader();
    sqlite3* writer();
    template <typename Work> auto guarded(Work&& work, bool tell = true);
    template <typename Read> auto read(Read&& read);
    void move_aside();
    void report(int incident, const std::string& text);
    std::int64_t kept_from() const;
    // Queues the change, then writes what waits; throws the change's own failure.
    void change(Change change);
    void write_waiting(bool quick, std::int64_t own);
    void apply(Change& change);

    std::filesystem::path file_;
    int days_to_keep_;
    ProblemHandler on_problem_;
    sqlite::Connection writer_;
    sqlite::Connection reader_;    // only while there is no writer
    bool reader_snapshot_ = false; // the reader sees the file as it was when opened
    bool moved_aside_ = false;
    std::int64_t last_prune_ = 0;
    int busy_timeout_ms_;
    std::set<int> reported_; // the incidents told
    std::deque<Change> waiting_;
    std::int64_t next_serial_ = 0;
    std::map<std::int64_t, std::int64_t> written_late_; // waiting number → id
    sigc::connection retry_;
};

// The program's history: history.sqlite in the data folder, keeping the HistoryDays setting.
// Problems are reported to the user once.
HistoryStore& history_store();

// Microseconds since the Unix epoch, now.
std::int64_t history_now();

} // namespace platform
