#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

struct sqlite3;
struct sqlite3_stmt;

// What the program's SQLite stores share: failures as exceptions of a few kinds, connections
// opened alike, statements with their arguments bound in order, and a damaged file moved aside
// with its log.
namespace platform::sqlite {

// The file is damaged, or is no database at all.
struct Corrupt {};
// Another connection holds the lock the work needs for longer than the busy timeout.
struct Busy {};
// Any other failure. `read_only`: the file or its folder cannot be written.
struct Failure {
    std::string reason;
    bool read_only = false;
};

// Throws the kind of failure the result code is; nothing for success, a row or the end.
void check(sqlite3* db, int rc);
// Runs one or more statements that return nothing to read.
void exec(sqlite3* db, const char* sql);

struct Closer {
    void operator()(sqlite3* db) const;
};
using Connection = std::unique_ptr<sqlite3, Closer>;

// Opens a database (a file name, or a URI when the flags have SQLITE_OPEN_URI) for one thread at a
// time, waiting up to `busy_timeout_ms` for another connection's lock. Throws; nothing stays
// open then.
Connection open(const std::string& name, int flags, int busy_timeout_ms);
// Writes through a write-ahead log, synchronised at checkpoints: readers and the writer do not
// block each other, and a crash loses at most the last transactions, never the file.
void use_write_ahead_log(sqlite3* db);

// One prepared statement; arguments are bound in order.
class Statement {
public:
    Statement(sqlite3* db, const char* sql);

    Statement& bind(std::int64_t value);
    Statement& bind(const std::string& value);
    // True while there is a row.
    bool step();
    std::string text(int column);
    std::int64_t integer(int column);
    // Back to its start without arguments, for the next run. A statement left on a row keeps a
    // read of the database open, which a checkpoint waits for: see Rewind.
    void reset();

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const;
    };
    sqlite3* db_;
    std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
    int bound_ = 0;
};

// Resets a statement that is kept for many runs when this run ends, however it ends.
class Rewind {
public:
    explicit Rewind(Statement& statement) : statement_(statement) {}
    ~Rewind() { statement_.reset(); }
    Rewind(const Rewind&) = delete;
    Rewind& operator=(const Rewind&) = delete;

private:
    Statement& statement_;
};

// Moves a damaged database aside as "<file>.corrupt", with its write-ahead log and the log's
// index ("-wal", "-shm") under the names that belong to the moved file: the log may hold what the
// file lacks. Parts left from a file moved aside before are removed. Returns the new name, or
// sets `error` and moves nothing when the file itself cannot be moved. Keep a connection open
// meanwhile: closing the last one deletes the log.
std::filesystem::path move_aside(const std::filesystem::path& file, std::error_code& error);

} // namespace platform::sqlite
