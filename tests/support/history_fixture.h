#pragma once

// Conditions a history file meets on a user's machine: another program holding it locked, and a
// data folder that cannot be written.

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sqlite3.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>

namespace testing_support {

// Another program's connection to the history file, in the middle of an exclusive transaction:
// nobody else can write until it is released.
class LockedHistory {
public:
    explicit LockedHistory(const std::filesystem::path& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db_);
    }
    ~LockedHistory() { Release(); }
    LockedHistory(const LockedHistory&) = delete;
    LockedHistory& operator=(const LockedHistory&) = delete;

    void Release() {
        if (!db_)
            return;
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
};

// While it lives, the folder cannot be written by this thread, also when the tests run as root:
// the folder loses its write permissions and the thread its capabilities to override them.
// Capabilities belong to each thread, so the rest of the process keeps them.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
        using std::filesystem::perms;
        std::filesystem::permissions(folder_, perms::owner_read | perms::owner_exec |
                                                  perms::group_read | perms::group_exec |
                                                  perms::others_read | perms::others_exec);
        override_permissions(false);
    }
    ~ReadOnlyFolder() {
        override_permissions(true);
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    static void override_permissions(bool allowed) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        ASSERT_EQ(syscall(SYS_capget, &header, data), 0);
        for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
            auto& set = data[capability / 32];
            unsigned bit = 1u << (capability % 32);
            set.effective = allowed ? set.effective | (set.permitted & bit) : set.effective & ~bit;
        }
        ASSERT_EQ(syscall(SYS_capset, &header, data), 0);
    }

    std::filesystem::path folder_;
};

} // namespace testing_support
