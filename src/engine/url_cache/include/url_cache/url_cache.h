#pragma once

#include "base/sqlite.h"

#include <glib.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace platform {

// One file of the URL cache.
struct UrlCacheEntry {
    std::string source_url; // the exact address it was loaded from
    std::string local_file; // full path of the copy
    std::string mime_type;
    std::int64_t size = 0;
    std::int64_t time = 0; // when it was recorded, microseconds since the Unix epoch
};

// The resources the web views loaded, one file each, found by their exact address.
//
// Each file lies in the cache folder, named by the SHA-256 of its address with an extension from
// its type, so that any viewer opens it. An index (SQLite, "index.sqlite" in the folder) maps the
// address to the file. Files are written by one worker thread, in the order they were recorded;
// recording only queues the bytes. Over the size cap, the entries recorded longest ago go first.
//
// A folder or index that cannot be used never stops browsing: lookups find nothing, what is
// recorded meanwhile is dropped, and `on_problem` hears of it once (on the main thread, from its
// main loop). A damaged index is moved aside once, as "index.sqlite.corrupt" with its "-wal" and
// "-shm" files, and a fresh one is started.
class UrlCache {
public:
    using ProblemHandler = std::function<void(const std::string&)>;

    explicit UrlCache(std::filesystem::path folder, ProblemHandler on_problem = {});
    // Lets the file being written finish, drops what still waits, and joins the worker.
    ~UrlCache();
    UrlCache(const UrlCache&) = delete;
    UrlCache& operator=(const UrlCache&) = delete;

    const std::filesystem::path& folder() const { return folder_; }

    // Queues a copy of the resource for the worker; it replaces an earlier one of the same
    // address. Nothing is kept when it alone is larger than `cap_bytes`, or when too much waits
    // already (the disk cannot keep up): false then.
    bool Record(const std::string& url, const std::string& mime_type, GBytes* bytes,
                std::int64_t cap_bytes);
    // The local copy of exactly this address (case, query and all). False, with an empty file,
    // when there is none or its file has gone.
    bool Find(const std::string& url, std::string& local_file);
    // True while a copy of this address is queued or being written: a Find made after it is done
    // finds it. After a true answer, the main loop is woken when the worker is done with a batch.
    bool Pending(const std::string& url);
    // Forgets every entry and removes the files, after what was recorded before, leaving none of
    // their addresses in the index's files (nor in its log); `done` runs on
    // the main thread when that is finished. The notes go at once.
    void Clear(std::function<void()> done = {});

    // What the recorder noted of an address that it kept no copy of (its own code and a few
    // words: why), so that the user can be told; and kDropped, noted by the cache itself, for a
    // copy it was handed and let go of (over its cap, not written, its file gone). A copy handed
    // over takes away the address's earlier note. For this session only: in memory, for the last
    // kMaxNotes addresses noted, forgotten by Clear; an address and its reason, never bytes or
    // headers.
    struct Note {
        int code = 0;
        std::string detail;
    };
    static constexpr int kDropped = -1;
    static constexpr std::size_t kMaxNotes = 8192;
    void SetNote(const std::string& url, Note note);
    // False when there is none.
    bool NoteOf(const std::string& url, Note& note);

    // Reads the entries in the order they were recorded, oldest first; entries recorded meanwhile
    // come at the end. Entries whose file has gone are left out.
    class Enumeration {
    public:
        explicit Enumeration(UrlCache& cache) : cache_(cache) {}
        // The next entry; false at the end.
        bool Next(UrlCacheEntry& entry);

    private:
        UrlCache& cache_;
        std::int64_t after_ = 0;
        std::deque<UrlCacheEntry> page_;
        bool ended_ = false;
    };

private:
    struct Job;

    void start_worker();
    void run_worker();
    void write_batch(std::vector<Job>& batch);
    // With queue_mutex_ held: the worker is done with a copy of this address.
    void settle(const std::string& url);
    void forget_note(const std::string& url);
    void clear_all();
    // With mutex_ held: the open index, or null when it cannot be used now. `create`: make the
    // folder and the index when they are missing.
    sqlite3* index(bool create);
    sqlite3* open_index(bool create);
    void move_index_aside();
    void close_index();
    // Runs work on the open index, with mutex_ held; answers `failed` when the index fails (a
    // damaged one is moved aside, so that the next use starts a fresh one).
    template <typename Work, typename Result> Result use_index(Work&& work, Result failed);
    sqlite::Statement& statement(std::unique_ptr<sqlite::Statement>& slot, const char* sql);
    // Reads one page of entries after the id; with mutex_ held.
    std::vector<std::pair<std::int64_t, UrlCacheEntry>> entries_after(std::int64_t id, int count);
    void report(const std::string& text);
    void report_unusable(const std::string& reason);
    void post_to_main(std::function<void()> work);

    std::filesystem::path folder_;
    std::filesystem::path index_file_;
    ProblemHandler on_problem_;

    // The index: one connection, used by the main thread's lookups and the worker's writes in turn.
    std::mutex mutex_;
    sqlite::Connection db_;
    // Prepared once for the open index: the lookup's, and the worker's for each batch.
    std::unique_ptr<sqlite::Statement> find_, existing_, remove_, insert_, total_, oldest_, drop_;
    bool moved_aside_ = false;
    std::atomic<bool> reported_ = false;

    // What waits for the worker.
    std::mutex queue_mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    std::int64_t queued_bytes_ = 0;
    // The addresses of the copies that are queued or being written, with how many of each.
    std::unordered_map<std::string, int> pending_;
    bool asked_ = false;      // Pending answered true since the last batch
    unsigned generation_ = 0; // counts the clears

    std::mutex notes_mutex_;
    // The notes, and their addresses oldest first with the number each was noted under (an
    // address noted again is found further on).
    std::unordered_map<std::string, std::pair<Note, std::uint64_t>> notes_;
    std::deque<std::pair<std::string, std::uint64_t>> noted_;
    std::uint64_t notes_made_ = 0;
    std::atomic<bool> stopping_ = false;
    std::thread worker_;
};

// The cache the web views record into and lookups read: "urlcache" in the cache folder, unless
// another one is installed. Its problems are told to the user once.
UrlCache& url_cache();
// Installs another cache in its place (null brings back the program's own) and returns the one it
// replaces. The caller keeps it alive while it is installed.
UrlCache* SetUrlCache(UrlCache* cache);

} // namespace platform
