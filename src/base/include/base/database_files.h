#pragma once

#include <filesystem>

namespace platform {

// Moves a SQLite file's write-ahead log and its index ("-wal", "-shm") along with a file that was
// moved aside, under the names that belong to the moved file: the log may hold what the file
// lacks. Parts left from a file moved aside before are removed. Failures are ignored: the caller
// has moved the file itself already.
void move_database_companions(const std::filesystem::path& file,
                              const std::filesystem::path& moved_to);

} // namespace platform
