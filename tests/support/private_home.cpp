/*
 * Gives the test process its own home folders through the environment and leaves a detached helper
 * behind to remove them. The helper blocks on a pipe whose write end the test process holds open;
 * when that process ends, the kernel closes the pipe, and the helper kills the remaining users of
 * the folder before deleting it.
 */
#include "support/private_home.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testing_support {

namespace {

// Processes other than this one whose environment names the folder.
std::vector<pid_t> processes_using(const std::string& root) {
    // With the root /tmp/zelvane-test-ab12cd, an entry such as HOME=/tmp/zelvane-test-ab12cd/home
    // matches. The closing slash rules out a longer folder name that merely starts the same.
    const std::string marker = "=" + root + "/";
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // A process that has gone, or whose environment cannot be read, gives an empty string and
        // is passed over.
        std::ifstream in(entry.path() / "environ", std::ios::binary);
        const std::string environment{std::istreambuf_iterator<char>(in), {}};
        const pid_t pid = std::stoi(name);
        if (pid != getpid() && environment.find(marker) != std::string::npos) {
            found.push_back(pid);
        }
    }
    return found;
}

void clean_up(const std::string& root) {
    // Scans again after each kill, since a process may have started another in between. A hundred
    // rounds of 20 ms bound the pauses to about two seconds; then the folder is removed
    // regardless.
    for (int round = 0; round < 100; ++round) {
        const std::vector<pid_t> left = processes_using(root);
        if (left.empty()) {
            break;
        }
        for (const pid_t pid : left) {
            kill(pid, SIGKILL);
        }
        usleep(20'000);
    }
    std::error_code error;
    std::filesystem::remove_all(root, error);
}

// Forks a helper outside this process's tree (so that killing the tree, as ctest does on a
// timeout, spares it) that waits for this process to end, then cleans up.
void clean_up_after_exit(const std::string& root) {
    int ends[2];
    // Close-on-exec keeps programs started later from inheriting the write end, which would hold
    // back the end of file until they had ended too.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        std::perror("pipe2");
        std::exit(1);
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (child > 0) {
        close(ends[0]);
        // Collects the intermediate child, which exits at once, so no zombie remains.
        waitpid(child, nullptr, 0);
        return; // ends[1] stays open until this process ends
    }
    if (fork() != 0) {
        _exit(0);
    }
    // The helper must drop its own copy of the write end, or its read would never see the end of
    // file.
    close(ends[1]);
    // Ctrl-C or a closing terminal can signal the whole process group, and the helper has to
    // outlive that to clean up.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGHUP, SIG_IGN);
    // Lets go of the inherited output, so that whoever reads the tests' output through a pipe need
    // not wait for the helper.
    const int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) {
        dup2(null, fd);
    }
    char byte;
    for (;;) {
        const ssize_t got = read(ends[0], &byte, 1);
        if (got == 0 || (got < 0 && errno != EINTR)) {
            break;
        }
    }
    clean_up(root);
    // Skips the exit handlers and static destructors copied from the test process.
    _exit(0);
}

} // namespace

void use_private_home() {
    const char* tmp = std::getenv("TMPDIR");
    std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/zelvane-test-XXXXXX";
    // mkdtemp replaces the X characters in place, so root holds the real folder name from here on.
    if (!mkdtemp(root.data())) {
        std::cerr << "mkdtemp " << root << ": " << std::strerror(errno) << '\n';
        std::exit(1);
    }
    const std::pair<const char*, const char*> folders[] = {
        {"HOME", "home"},
        {"XDG_DATA_HOME", "data"},
        {"XDG_CACHE_HOME", "cache"},
        {"XDG_CONFIG_HOME", "config"},
    };
    for (const auto& [variable, name] : folders) {
        const std::string folder = root + "/" + name;
        std::filesystem::create_directory(folder);
        setenv(variable, folder.c_str(), 1);
    }
    clean_up_after_exit(root);
}

} // namespace testing_support
