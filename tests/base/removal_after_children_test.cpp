#include "base/removal_after_children.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// A process that, like the engine's network process, goes on until its connection to this
// program closes and then writes into the folder: exits 0 when it saw the connection close,
// 1 when it gave up waiting.
pid_t start_late_writer(const int connection[2], const fs::path& folder) {
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    close(connection[1]);
    pollfd closed{connection[0], POLLIN, 0};
    char byte = 0;
    bool saw_close = poll(&closed, 1, 5000) == 1 && read(connection[0], &byte, 1) == 0;
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    std::ofstream(folder / "late-record") << "written after the program ended";
    _exit(saw_close ? 0 : 1);
}

// The processes whose parent is this test program, ended ones not yet reaped among them.
std::set<pid_t> child_processes() {
    std::set<pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        int parent = 0;
        char state = 0;
        if (std::sscanf(line.c_str() + line.rfind(')') + 1, " %c %d", &state, &parent) == 2 &&
            parent == getpid())
            children.insert(std::stoi(entry.path().filename().string()));
    }
    return children;
}

int exit_status_of(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(RemovalAfterChildrenTest, WhatAChildWritesAfterTheRemovalGoesToo) {
    fs::path folder = fs::temp_directory_path() / ("removal-test-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "copy") << "x";
    int connection[2];
    ASSERT_EQ(pipe(connection), 0);
    pid_t writer = start_late_writer(connection, folder);
    close(connection[0]);

    platform::remove_folder_now_and_after_children(folder);
    EXPECT_FALSE(fs::exists(folder));
    close(connection[1]); // as the program's end closes its connections

    // The helper holds no copy of the connection, so the writer sees it close.
    EXPECT_EQ(exit_status_of(writer), 0);
    // The helper is the one child left.
    int status = 0;
    pid_t helper = wait(&status);
    ASSERT_GT(helper, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(fs::exists(folder)) << "left behind: " << folder;
}

TEST(RemovalAfterChildrenTest, WithoutChildrenTheFolderGoesAtOnceAndNothingIsStarted) {
    fs::path folder = fs::temp_directory_path() / ("removal-alone-" + std::to_string(getpid()));
    fs::create_directories(folder / "inner");
    // The tests' own X server may be a child already.
    const std::set<pid_t> before = child_processes();
    platform::remove_folder_now_and_after_children(folder);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(child_processes(), before);
}
