#include "base/removal_after_children.h"

#include "base/private_display.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// How long the second removal waits for the engine's processes before it removes anyway.
constexpr int kChildrenBoundMs = 10'000;

// The processes whose parent is this one, read from /proc, but for the private X server, which
// ends only with this process.
std::vector<pid_t> child_processes() {
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        pid_t pid = 0;
        auto [end, problem] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (problem != std::errc() || end != name.data() + name.size())
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // pid (command) state ppid ...: the command may hold spaces and parentheses.
        auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        pid_t parent = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
            parent == getpid() && pid != private_display_process())
            children.push_back(pid);
    }
    return children;
}

int open_process(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// Closes every descriptor from `first` on but those kept (in ascending order): a connection to
// the engine's processes held open here would keep them from ending.
void close_all_but(int first, const std::vector<int>& kept) {
    for (int fd : kept) {
        if (fd > first)
            syscall(SYS_close_range, first, fd - 1, 0);
        first = fd + 1;
    }
    syscall(SYS_close_range, first, ~0U, 0);
}

// Runs in the forked process, where only async-signal-safe calls may be made: waits until each
// process has ended or the bound has passed, then runs the removal.
[[noreturn]] void wait_then_remove(const std::vector<int>& processes, char* const argv[]) {
    close_all_but(STDERR_FILENO + 1, processes);
    int quiet = open("/dev/null", O_RDWR);
    if (quiet >= 0) {
        dup2(quiet, STDIN_FILENO);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
    }
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (int process : processes) {
        for (;;) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            long waited =
                (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1'000'000;
            if (waited >= kChildrenBoundMs)
                break;
            pollfd ended{process, POLLIN, 0};
            int ready = poll(&ended, 1, static_cast<int>(kChildrenBoundMs - waited));
            if (ready >= 0 || errno != EINTR)
                break;
        }
    }
    execv(argv[0], argv);
    _exit(127);
}

} // namespace

void remove_folder_now_and_after_children(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::vector<int> processes;
    for (pid_t child : child_processes()) {
        int process = open_process(child);
        if (process >= 0)
            processes.push_back(process);
    }
    if (processes.empty())
        return;
    std::sort(processes.begin(), processes.end());
    // Everything the forked process needs is made before it exists.
    std::string program = "/bin/rm";
    std::string path = folder.string();
    std::vector<char*> argv{program.data(), const_cast<char*>("-rf"), const_cast<char*>("--"),
                            path.data(), nullptr};
    pid_t helper = fork();
    if (helper == 0)
        wait_then_remove(processes, argv.data());
    for (int process : processes)
        close(process);
}

} // namespace platform
