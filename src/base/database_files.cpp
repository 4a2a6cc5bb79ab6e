/*
 * Makes a database's side files follow its main file to a new name.
 */
#include "base/database_files.h"

namespace platform {

void move_database_companions(const std::filesystem::path& file,
                              const std::filesystem::path& moved_to) {
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path part = file;
        // Appends without a separator: a.db becomes a.db-wal.
        part += suffix;
        std::filesystem::path moved = moved_to;
        moved += suffix;
        std::error_code ignored;
        // The link itself is checked, so a dangling one still moves. With no part to move, a stale
        // one at the target must go, or it would pair with the moved file.
        if (std::filesystem::exists(std::filesystem::symlink_status(part, ignored)))
            std::filesystem::rename(part, moved, ignored);
        else
            std::filesystem::remove(moved, ignored);
    }
}

} // namespace platform
