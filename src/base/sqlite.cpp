/*
 * Wraps SQLite's C interface in owning handles and exceptions. A connection comes from open(); a
 * Statement on it takes its values in order, is stepped row by row, read by column and reset for
 * another round. Result codes go through check(), which sorts them into Corrupt, Busy or Failure.
 */
#include "base/sqlite.h"

#include <sqlite3.h>

#include <cerrno>

namespace platform::sqlite {

void check(sqlite3* db, int rc) {
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return;
    // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xFF gives 5, SQLITE_BUSY.
    int primary = rc & 0xFF;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        throw Corrupt{};
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        throw Busy{};
    // SQLITE_CANTOPEN has many causes; the system's errno tells a refused permission or a
    // read-only file system from the others.
    int error = db ? sqlite3_system_errno(db) : 0;
    bool read_only = primary == SQLITE_READONLY ||
                     (primary == SQLITE_CANTOPEN && (error == EACCES || error == EROFS));
    throw Failure{db ? sqlite3_errmsg(db) : sqlite3_errstr(rc), read_only};
}

void exec(sqlite3* db, const char* sql) {
    check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

void Closer::operator()(sqlite3* db) const {
    // With statements still unfinalized, SQLite keeps the connection alive until the last of them
    // is finalized.
    sqlite3_close_v2(db);
}

Connection open(const std::string& name, int flags, int busy_timeout_ms) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    // Owned before the check, because a failed open usually still yields a handle, which carries
    // the error text and has to be closed.
    Connection db(raw);
    check(db.get(), rc);
    sqlite3_busy_timeout(db.get(), busy_timeout_ms);
    return db;
}

void use_write_ahead_log(sqlite3* db) {
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=NORMAL");
}

void Statement::Finalizer::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

Statement::Statement(sqlite3* db, const char* sql) : db_(db) {
    sqlite3_stmt* raw = nullptr;
    check(db, sqlite3_prepare_v2(db, sql, -1, &raw, nullptr));
    statement_.reset(raw);
}

Statement& Statement::bind(std::int64_t value) {
    // SQLite numbers parameters from 1, so after reset() the first bind fills parameter 1 and the
    // next one 2.
    check(db_, sqlite3_bind_int64(statement_.get(), ++bound_, value));
    return *this;
}

Statement& Statement::bind(const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's string may go before step().
    check(db_, sqlite3_bind_text(statement_.get(), ++bound_, value.data(),
                                 static_cast<int>(value.size()), SQLITE_TRANSIENT));
    return *this;
}

bool Statement::step() {
    int rc = sqlite3_step(statement_.get());
    check(db_, rc);
    return rc == SQLITE_ROW;
}

std::string Statement::text(int column) {
    const auto* value =
        reinterpret_cast<const char*>(sqlite3_column_text(statement_.get(), column));
    return value ? std::string(value, static_cast<std::size_t>(
                                          sqlite3_column_bytes(statement_.get(), column)))
                 : std::string();
}

std::int64_t Statement::integer(int column) {
    return sqlite3_column_int64(statement_.get(), column);
}

void Statement::reset() {
    // SQLite refuses new values on a stepped statement until it is reset.
    sqlite3_reset(statement_.get());
    sqlite3_clear_bindings(statement_.get());
    bound_ = 0;
}

std::filesystem::path move_aside(const std::filesystem::path& file, std::error_code& error) {
    std::filesystem::path moved = file;
    moved += ".corrupt";
    std::filesystem::rename(file, moved, error);
    if (error)
        return {};
    // SQLite finds these files by the database's name, so a.db-wal must become a.db.corrupt-wal.
    // When there is none, one left from an earlier move is deleted, or it would pair with the
    // wrong database.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path part = file;
        part += suffix;
        std::filesystem::path moved_part = moved;
        moved_part += suffix;
        std::error_code ignored;
        if (std::filesystem::exists(std::filesystem::symlink_status(part, ignored)))
            std::filesystem::rename(part, moved_part, ignored);
        else
            std::filesystem::remove(moved_part, ignored);
    }
    return moved;
}

} // namespace platform::sqlite
