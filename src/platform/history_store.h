#pragma once

#include "errors.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace platform {

// The history database could not be read or written.
class HistoryError : public Error {
public:
    using Error::Error;
};

// The pages the browser completed, one row per visit, in an SQLite file (write-ahead log, a busy
// timeout for a second process). A file that turns out to be damaged is moved aside once, as
// "<file>.corrupt", and a fresh one is started; `on_problem` hears of it. Times are microseconds
// since the Unix epoch.
class HistoryStore {
public:
    using ProblemHandler = std::function<void(const std::string&)>;

    // Opens on first use. Visits older than `days_to_keep` days are dropped when the file is
    // opened and then hourly while visits are added; 0 keeps no visits at all.
    HistoryStore(std::filesystem::path file, int days_to_keep, ProblemHandler on_problem = {});
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // Returns the visit's id, or 0 when nothing is kept.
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
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    sqlite3* db();
    void open();
    template <typename Work> auto guarded(Work&& work);
    void move_aside();

    std::filesystem::path file_;
    int days_to_keep_;
    ProblemHandler on_problem_;
    std::unique_ptr<sqlite3, Closer> db_;
    bool moved_aside_ = false;
    std::int64_t last_prune_ = 0;
};

// The program's history: history.sqlite in the data folder, keeping the HistoryDays setting.
// Problems are reported to the user once.
HistoryStore& history_store();

// Microseconds since the Unix epoch, now.
std::int64_t history_now();

} // namespace platform
