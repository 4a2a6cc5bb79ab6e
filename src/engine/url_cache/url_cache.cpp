#include "url_cache/url_cache.h"

#include "base/settings.h"
#include "base/sqlite.h"
#include "base/user_message.h"

#include "url_cache_files.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <pthread.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {
namespace {

namespace files = url_cache_files;

constexpr const char* kIndexName = "index.sqlite";
constexpr int kBusyTimeoutMs = 1000;
// Jobs the worker takes between looks at the queue: a quit or a clear waits for no more.
constexpr std::size_t kBatch = 64;
// Bytes that may wait for the worker; beyond, new copies are dropped rather than held in memory.
constexpr std::int64_t kMaxQueuedBytes = 64LL * 1024 * 1024;
// Rows read per lock of mutex_: it bounds both the memory a page takes and the time the worker has
// to wait for the index.
constexpr int kEnumerationPage = 256;

// Runs at each open, so each statement must tolerate what already exists. The UNIQUE address is
// why write_batch deletes the old row before it inserts the new one. The triggers follow both
// steps: adding 100 and 50 bytes and then deleting the first leaves a total of 50.
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS entries("
    "  id INTEGER PRIMARY KEY," // the order of recording: oldest first
    "  url TEXT NOT NULL UNIQUE,"
    "  file TEXT NOT NULL,"
    "  mime TEXT NOT NULL,"
    "  size INTEGER NOT NULL,"
    "  time INTEGER NOT NULL,"
    "  digest TEXT NOT NULL);"
    // The sum of the sizes, kept by the triggers: the cap is checked after every batch.
    "CREATE TABLE IF NOT EXISTS total(bytes INTEGER NOT NULL);"
    "INSERT INTO total SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM total);"
    "CREATE TRIGGER IF NOT EXISTS entry_added AFTER INSERT ON entries BEGIN"
    "  UPDATE total SET bytes = bytes + NEW.size; END;"
    "CREATE TRIGGER IF NOT EXISTS entry_removed AFTER DELETE ON entries BEGIN"
    "  UPDATE total SET bytes = bytes - OLD.size; END;";

using sqlite::Busy;
using sqlite::Corrupt;
using sqlite::exec;
using sqlite::Failure;
using sqlite::Rewind;
using sqlite::Statement;

// A regular file of this size, or of any size when `size` is negative.
bool file_present(const std::filesystem::path& file, std::int64_t size = -1) {
    // The size test lets write_batch notice a copy that was cut short or replaced since it was
    // indexed; lookups leave it out and ask only for existence.
    struct stat info {};
    return stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           (size < 0 || info.st_size == size);
}

// Lets a unique_ptr own one reference to a GBytes, so a dropped job releases its bytes by itself.
struct BytesUnref {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

// Null means the program's own cache. It is a plain pointer with no lock, so it must not be
// swapped while another thread calls url_cache().
UrlCache* installed = nullptr;

} // namespace

struct UrlCache::Job {
    enum class Kind { Record, Clear } kind = Kind::Record;
    std::string url;
    std::string mime;
    std::unique_ptr<GBytes, BytesUnref> bytes;
    std::int64_t cap = 0;
    std::int64_t time = 0;
    // Recorded before the last clear: dropped.
    unsigned generation = 0;
    std::function<void()> done; // Clear

    // Found by the worker.
    std::string file;
    std::string digest;
    bool indexed = false; // the index has an entry for the address
    // The index and the folder already hold these very bytes under this name, so the file is not
    // written again.
    bool unchanged = false;
    // The file is in place and the index may name it. Jobs that failed, or were not reached before
    // a quit, keep false and leave their old row untouched.
    bool ready = false;
};

// Touches neither disk nor thread: the index is opened at the first use that needs it, and the
// worker starts with the first job.
UrlCache::UrlCache(std::filesystem::path folder, ProblemHandler on_problem)
    : folder_(std::move(folder)), index_file_(folder_ / kIndexName),
      on_problem_(std::move(on_problem)) {}

UrlCache::~UrlCache() {
    {
        // The flag is set under the mutex the worker waits with; otherwise the worker could test
        // it, miss the change and the wake-up, and sleep on while the join below waits forever.
        std::lock_guard lock(queue_mutex_);
        stopping_ = true;
        queue_.clear();
        pending_.clear();
    }
    wake_.notify_all();
    // Without a single Record or Clear there is no thread to join. The mutex is free by now,
    // because the worker needs it once more to settle its last batch.
    if (worker_.joinable())
        worker_.join();
    std::lock_guard lock(mutex_);
    close_index();
}

// The function moves to the heap and belongs to the idle source: it runs once, and the destroy
// callback deletes it even if the source goes without having run.
void UrlCache::post_to_main(std::function<void()> work) {
    // The worker's news reaches the main thread through its main loop.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            // An exception must not unwind through GLib's C frames, so it ends here.
            try {
                (*static_cast<std::function<void()>*>(data))();
            } catch (...) {
                // Telling the user failed; there is nobody else to tell.
            }
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(work)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void UrlCache::report(const std::string& text) {
    // The main thread and the worker can both get here, so the flag is tested and set in one
    // atomic step. All kinds of problem share it: after a report of a damaged index, a later full
    // disk is not reported.
    if (!on_problem_ || reported_.exchange(true))
        return;
    // The callback holds copies and not `this`, since it may run after the cache has been
    // destroyed.
    post_to_main([handler = on_problem_, text] { handler(text); });
}

void UrlCache::close_index() {
    for (auto* slot : {&find_, &existing_, &remove_, &insert_, &total_, &oldest_, &drop_})
        slot->reset();
    db_.reset();
}

// Throws on failure and may leave db_ set by then. The callers must close it, or index() would
// hand out the half-prepared connection next time.
sqlite3* UrlCache::open_index(bool create) {
    if (create) {
        // The result is not looked at: the two checks below decide, and they also cover a folder
        // that existed before. Creating files in a folder takes both write and search permission.
        g_mkdir_with_parents(folder_.c_str(), 0700);
        std::error_code ignored;
        if (!std::filesystem::is_directory(folder_, ignored))
            throw Failure{"it is not a folder"};
        if (access(folder_.c_str(), W_OK | X_OK) != 0)
            throw Failure{g_strerror(errno)};
    }
    // Without `create` a missing index is an error and not a new file, so a mere lookup leaves no
    // trace on disk.
    db_ = sqlite::open(index_file_.string(),
                       SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0), kBusyTimeoutMs);
    sqlite::use_write_ahead_log(db_.get());
    // What is deleted is overwritten, not left in free space: the addresses go with their entries.
    exec(db_.get(), "PRAGMA secure_delete=ON");
    exec(db_.get(), kSchema);
    return db_.get();
}

void UrlCache::move_index_aside() {
    // Closing the last connection deletes the log: the connection stays open until the log has
    // gone aside with the file.
    std::error_code error;
    std::filesystem::path corrupt = sqlite::move_aside(index_file_, error);
    close_index();
    // Set before the error is looked at, so a move that failed is not tried again: each UrlCache
    // object gets one attempt.
    moved_aside_ = true;
    if (error)
        throw Failure{"its index is damaged and cannot be moved aside (" + error.message() + ")"};
    // No index knows the files any more; a fresh one starts empty.
    files::remove_cache_files(folder_);
    report("The URL cache's index was damaged. It was moved aside as " + corrupt.string() +
           " and a new one was started.");
}

void UrlCache::report_unusable(const std::string& reason) {
    report("The URL cache in " + folder_.string() + " cannot be used: " + reason +
           ". Pages load as usual, but the files they load are not kept.");
}

// An open connection is reused as it is. Otherwise the inner try handles damage once, by moving
// the index aside and opening a fresh one, and whatever it throws itself lands in the outer
// handlers. Each of those closes the connection, so the next call starts from a clean state. A
// lock held elsewhere is not reported, because it is expected to pass.
sqlite3* UrlCache::index(bool create) {
    if (db_)
        return db_.get();
    std::error_code ignored;
    if (!create && !std::filesystem::exists(index_file_, ignored))
        return nullptr; // nothing recorded yet
    try {
        try {
            return open_index(create);
        } catch (const Corrupt&) {
            if (moved_aside_)
                throw Failure{"its index is damaged"};
            move_index_aside();
        }
        return open_index(true);
    } catch (const Corrupt&) {
        close_index();
        report_unusable("its index is damaged");
    } catch (const Busy&) {
        close_index(); // another program's lock: the next use tries again
    } catch (const Failure& failure) {
        close_index();
        report_unusable(failure.reason);
    }
    return nullptr;
}

// The index failed in use: a damaged one is moved aside and the next use starts a fresh one.
template <typename Work, typename Result> Result UrlCache::use_index(Work&& work, Result failed) {
    // SQLite ends the transaction by itself after some errors, and a ROLLBACK would then fail;
    // autocommit being off shows that one is still open.
    auto roll_back = [this] {
        if (db_ && !sqlite3_get_autocommit(db_.get()))
            sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    };
    // By the time a handler runs, unwinding has destroyed the statements local to the work, so the
    // rollback and the move meet no running query of it. After a Failure the connection stays open
    // for the next use; only damage closes it.
    try {
        return work();
    } catch (const Corrupt&) {
        roll_back();
        try {
            if (moved_aside_)
                throw Failure{"its index is damaged"};
            move_index_aside();
        } catch (const Failure& failure) {
            close_index();
            report_unusable(failure.reason);
        }
    } catch (const Busy&) {
        // Another program holds the index: this work is lost, the next may succeed.
        roll_back();
    } catch (const Failure& failure) {
        roll_back();
        report_unusable(failure.reason);
    }
    return failed;
}

// Prepared at first use and kept in the slot until close_index() empties it, so repeated lookups
// do not parse the SQL again.
sqlite::Statement& UrlCache::statement(std::unique_ptr<sqlite::Statement>& slot, const char* sql) {
    if (!slot)
        slot = std::make_unique<Statement>(db_.get(), sql);
    return *slot;
}

bool UrlCache::Find(const std::string& url, std::string& local_file) {
    local_file.clear();
    std::string name;
    {
        std::lock_guard lock(mutex_);
        sqlite3* db = index(false);
        if (!db)
            return false;
        name = use_index(
            [&] {
                Statement& find = statement(find_, "SELECT file FROM entries WHERE url = ?");
                Rewind rewind(find);
                return find.bind(url).step() ? find.text(0) : std::string();
            },
            std::string());
    }
    if (!files::is_cache_file_name(name))
        return false;
    std::filesystem::path file = folder_ / name;
    if (!file_present(file)) {
        // Its copy was kept, and its file has gone since.
        SetNote(url, {kDropped, {}});
        return false;
    }
    local_file = file.string();
    return true;
}

// Pages by id and not by offset, so rows deleted between two pages do not make the reader skip
// others. local_file holds the bare name here; Next turns it into a full path. A failing index
// looks like an empty page.
std::vector<std::pair<std::int64_t, UrlCacheEntry>> UrlCache::entries_after(std::int64_t id,
                                                                            int count) {
    using Rows = std::vector<std::pair<std::int64_t, UrlCacheEntry>>;
    sqlite3* db = index(false);
    if (!db)
        return {};
    return use_index(
        [&] {
            Rows rows;
            Statement run(db, "SELECT id, url, file, mime, size, time FROM entries WHERE id > ? "
                              "ORDER BY id LIMIT ?");
            run.bind(id).bind(count);
            while (run.step()) {
                UrlCacheEntry entry{run.text(1), run.text(2), run.text(3), run.integer(4),
                                    run.integer(5)};
                rows.emplace_back(run.integer(0), std::move(entry));
            }
            return rows;
        },
        Rows());
}

// Hands out rows from page_ and reads another page when it runs dry, taking mutex_ only for that
// read, so the worker can write in between. after_ and page_ have no lock of their own: one
// enumeration belongs to one thread.
bool UrlCache::Enumeration::Next(UrlCacheEntry& entry) {
    for (;;) {
        if (page_.empty()) {
            if (ended_)
                return false;
            std::vector<std::pair<std::int64_t, UrlCacheEntry>> rows;
            {
                std::lock_guard lock(cache_.mutex_);
                rows = cache_.entries_after(after_, kEnumerationPage);
            }
            // A short page is the last. With 300 entries the pages hold 256 and 44; with exactly
            // 256 the first is full, and a second, empty one ends the walk.
            ended_ = rows.size() < static_cast<std::size_t>(kEnumerationPage);
            for (auto& [id, row] : rows) {
                after_ = id;
                page_.push_back(std::move(row));
            }
            if (page_.empty())
                return false;
        }
        UrlCacheEntry next = std::move(page_.front());
        page_.pop_front();
        if (!files::is_cache_file_name(next.local_file))
            continue;
        std::filesystem::path file = cache_.folder_ / next.local_file;
        if (!file_present(file))
            continue;
        next.local_file = file.string();
        entry = std::move(next);
        return true;
    }
}

bool UrlCache::Record(const std::string& url, const std::string& mime_type, GBytes* bytes,
                      std::int64_t cap_bytes) {
    auto size = static_cast<std::int64_t>(g_bytes_get_size(bytes));
    if (cap_bytes <= 0 || size > cap_bytes)
        return false;
    {
        std::lock_guard lock(queue_mutex_);
        if (stopping_ || queued_bytes_ + size > kMaxQueuedBytes)
            return false;
        Job job;
        job.url = url;
        job.mime = mime_type;
        job.bytes.reset(g_bytes_ref(bytes));
        job.cap = cap_bytes;
        job.time = g_get_real_time();
        job.generation = generation_;
        queue_.push_back(std::move(job));
        queued_bytes_ += size;
        ++pending_[url];
        start_worker();
    }
    wake_.notify_one();
    forget_note(url);
    return true;
}

bool UrlCache::Pending(const std::string& url) {
    std::lock_guard lock(queue_mutex_);
    const bool pending = pending_.contains(url);
    // Whoever asked may sleep in the main loop until it is not.
    asked_ = asked_ || pending;
    return pending;
}

// An address recorded twice counts 2 and stays pending until both copies are done. A missing
// address is normal: the destructor empties the map while a batch may still be in progress.
void UrlCache::settle(const std::string& url) {
    auto found = pending_.find(url);
    if (found != pending_.end() && --found->second <= 0)
        pending_.erase(found);
}

void UrlCache::SetNote(const std::string& url, Note note) {
    std::lock_guard lock(notes_mutex_);
    const std::uint64_t number = ++notes_made_;
    notes_.insert_or_assign(url, std::make_pair(std::move(note), number));
    noted_.emplace_back(url, number);
    while (notes_.size() > kMaxNotes && !noted_.empty()) {
        auto oldest = notes_.find(noted_.front().first);
        if (oldest != notes_.end() && oldest->second.second == noted_.front().second)
            notes_.erase(oldest);
        noted_.pop_front();
    }
    // An address noted again and again leaves its older places behind.
    if (noted_.size() > 2 * kMaxNotes) {
        std::erase_if(noted_, [this](const auto& place) {
            auto found = notes_.find(place.first);
            return found == notes_.end() || found->second.second != place.second;
        });
    }
}

void UrlCache::forget_note(const std::string& url) {
    std::lock_guard lock(notes_mutex_);
    notes_.erase(url);
}

bool UrlCache::NoteOf(const std::string& url, Note& note) {
    std::lock_guard lock(notes_mutex_);
    auto found = notes_.find(url);
    if (found == notes_.end())
        return false;
    note = found->second.first;
    return true;
}

void UrlCache::Clear(std::function<void()> done) {
    {
        std::lock_guard lock(notes_mutex_);
        notes_.clear();
        noted_.clear();
    }
    {
        std::lock_guard lock(queue_mutex_);
        if (stopping_)
            return;
        // What was recorded before is dropped wherever it waits.
        ++generation_;
        Job job;
        job.kind = Job::Kind::Clear;
        job.done = std::move(done);
        job.generation = generation_;
        queue_.push_back(std::move(job));
        start_worker();
    }
    wake_.notify_one();
}

void UrlCache::start_worker() {
    if (!worker_.joinable())
        worker_ = std::thread([this] { run_worker(); });
}

void UrlCache::run_worker() {
    // Named, so that a profile or a benchmark tells its work from the main thread's.
    pthread_setname_np(pthread_self(), "urlcache");
    std::unique_lock lock(queue_mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_)
            return;
        // A batch of copies to write, or one clear.
        std::vector<Job> batch;
        while (!queue_.empty() && batch.size() < kBatch) {
            Job& next = queue_.front();
            bool clear = next.kind == Job::Kind::Clear;
            if (clear && !batch.empty())
                break;
            if (next.bytes)
                queued_bytes_ -= static_cast<std::int64_t>(g_bytes_get_size(next.bytes.get()));
            if (clear || next.generation == generation_)
                batch.push_back(std::move(next));
            else
                settle(next.url);
            queue_.pop_front();
            if (clear)
                break;
        }
        lock.unlock();
        if (!batch.empty() && batch.front().kind == Job::Kind::Clear) {
            clear_all();
            if (batch.front().done)
                post_to_main(std::move(batch.front().done));
        } else if (!batch.empty()) {
            write_batch(batch);
        }
        lock.lock();
        for (const Job& job : batch)
            if (job.kind == Job::Kind::Record)
                settle(job.url);
        // A lookup on the main thread may sleep until these are in the index; with none asking,
        // the main loop sleeps on (a copy a batch would wake it hundreds of times a page).
        if (std::exchange(asked_, false))
            g_main_context_wakeup(nullptr);
    }
}

// A missing index is not created just to be emptied. The files go even when the index cannot be
// used, and mutex_ stays held meanwhile so that no lookup runs between the two steps.
void UrlCache::clear_all() {
    std::lock_guard lock(mutex_);
    if (sqlite3* db = index(false))
        use_index(
            [&] {
                // No transaction is opened around the two statements, because a checkpoint cannot
                // run inside one. The delete trigger brings the total down with the rows.
                exec(db, "DELETE FROM entries");
                // The log keeps the deleted addresses until a checkpoint: they go now.
                exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
                return true;
            },
            false);
    files::remove_cache_files(folder_);
}

void UrlCache::write_batch(std::vector<Job>& batch) {
    for (Job& job : batch) {
        gsize size = 0;
        const void* data = g_bytes_get_data(job.bytes.get(), &size);
        job.file = files::file_name_for(job.url, job.mime);
        job.digest = files::sha256_hex(data, size);
    }
    // What is there already: a copy with the same bytes is not written again.
    {
        std::lock_guard lock(mutex_);
        // An index removed meanwhile (the folder deleted) is started afresh.
        std::error_code ignored;
        if (db_ && !std::filesystem::exists(index_file_, ignored))
            close_index();
        sqlite3* db = index(true);
        if (!db)
            return;
        bool read = use_index(
            [&] {
                Statement& run =
                    statement(existing_, "SELECT file, digest, size FROM entries WHERE url = ?");
                for (Job& job : batch) {
                    Rewind rewind(run);
                    job.indexed = run.bind(job.url).step();
                    if (job.indexed)
                        job.unchanged = run.text(0) == job.file && run.text(1) == job.digest &&
                                        file_present(folder_ / job.file, run.integer(2));
                }
                return true;
            },
            false);
        if (!read)
            return;
    }
    for (Job& job : batch) {
        if (stopping_)
            break; // the program quits: what is written so far goes into the index
        if (job.unchanged) {
            job.ready = true;
            continue;
        }
        gsize size = 0;
        const void* data = g_bytes_get_data(job.bytes.get(), &size);
        std::string error;
        // A file that a lookup may be reading is replaced whole; a new one is written in place.
        job.ready = job.indexed ? files::write_whole_file(folder_ / job.file, data, size, error)
                                : files::write_new_file(folder_ / job.file, data, size, error);
        if (!job.ready) {
            report_unusable(error);
            SetNote(job.url, {kDropped, {}});
        }
    }
    // The index learns of the new copies, and the oldest go while the cache is over its cap.
    std::vector<std::string> gone;
    {
        std::lock_guard lock(mutex_);
        sqlite3* db = index(true);
        if (!db)
            return;
        use_index(
            [&] {
                exec(db, "BEGIN IMMEDIATE");
                Statement& remove =
                    statement(remove_, "DELETE FROM entries WHERE url = ? RETURNING file");
                Statement& insert =
                    statement(insert_, "INSERT INTO entries(url, file, mime, size, time, digest) "
                                       "VALUES(?, ?, ?, ?, ?, ?)");
                // The newest setting: the cap may have changed while copies waited.
                const std::int64_t cap = batch.back().cap;
                for (Job& job : batch) {
                    if (!job.ready)
                        continue;
                    {
                        Rewind rewind(remove);
                        if (remove.bind(job.url).step() && remove.text(0) != job.file)
                            gone.push_back(remove.text(0));
                    }
                    Rewind rewind(insert);
                    insert.bind(job.url)
                        .bind(job.file)
                        .bind(job.mime)
                        .bind(static_cast<std::int64_t>(g_bytes_get_size(job.bytes.get())))
                        .bind(job.time)
                        .bind(job.digest)
                        .step();
                }
                Statement& total = statement(total_, "SELECT bytes FROM total");
                Statement& oldest = statement(
                    oldest_, "SELECT id, file, size, url FROM entries ORDER BY id LIMIT 64");
                Statement& drop = statement(drop_, "DELETE FROM entries WHERE id <= ?");
                for (;;) {
                    std::int64_t over = 0;
                    {
                        Rewind rewind(total);
                        over = total.step() ? total.integer(0) - cap : 0;
                    }
                    if (over <= 0)
                        break;
                    std::int64_t last = 0;
                    {
                        Rewind rewind(oldest);
                        while (over > 0 && oldest.step()) {
                            last = oldest.integer(0);
                            gone.push_back(oldest.text(1));
                            over -= oldest.integer(2);
                            SetNote(oldest.text(3), {kDropped, {}});
                        }
                    }
                    if (last == 0)
                        break;
                    Rewind rewind(drop);
                    drop.bind(last).step();
                }
                exec(db, "COMMIT");
                return true;
            },
            false);
    }
    for (const std::string& name : gone)
        if (files::is_cache_file_name(name))
            g_unlink((folder_ / name).c_str());
}

// The program's own cache is built at the first call made while no other is installed, and then
// lives until exit.
UrlCache& url_cache() {
    if (installed)
        return *installed;
    static UrlCache own(cache_directory() / "urlcache",
                        [](const std::string& text) { ReportProblemOnce(text); });
    return own;
}

// Returns null if the program's own cache was in use, so passing the result back later restores
// the earlier state in either case.
UrlCache* SetUrlCache(UrlCache* cache) {
    return std::exchange(installed, cache);
}

} // namespace platform
