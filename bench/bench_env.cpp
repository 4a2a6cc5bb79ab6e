#include "bench_env.h"

#include "support/xvfb.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>

namespace bench {

void ensure_display() {
    // The same web process set-up as the tests and the start-up benchmark.
    testing_support::use_private_display_if_none();
}

PrivateHome::PrivateHome() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zelvane-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::cerr << "mkdtemp " << pattern << ": " << std::strerror(errno) << '\n';
        std::exit(1);
    }
    root_ = pattern;
    const std::pair<const char*, const char*> folders[] = {{"HOME", "home"},
                                                           {"XDG_DATA_HOME", "data"},
                                                           {"XDG_CACHE_HOME", "cache"},
                                                           {"XDG_CONFIG_HOME", "config"}};
    for (const auto& [variable, name] : folders) {
        const auto folder = root_ / name;
        std::filesystem::create_directory(folder);
        setenv(variable, folder.c_str(), 1);
    }
}

PrivateHome::~PrivateHome() {
    // The web processes may still be writing their caches for a moment after their views went.
    std::error_code error;
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::filesystem::remove_all(root_, error);
        if (!error)
            return;
        usleep(100'000);
    }
    std::cerr << "cannot remove " << root_ << ": " << error.message() << '\n';
}

double own_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

namespace {

struct ProcessTimes {
    long parent = 0;
    unsigned long long ticks = 0; // utime + stime + cutime + cstime
};

// Field 2 of /proc/<pid>/stat (the name) may hold spaces and parentheses; the rest follows the
// last ')'.
bool read_stat(const std::filesystem::path& file, ProcessTimes& out) {
    std::ifstream in(file);
    std::string line;
    if (!std::getline(in, line))
        return false;
    auto close = line.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    // Fields 3 to 17: state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt
    // utime stime cutime cstime. The children's times keep what a process that has ended (a
    // sandbox's helper, a web process of a closed view) used, once it was waited for.
    std::vector<std::string> fields;
    for (int i = 0; i < 15 && rest >> field; ++i)
        fields.push_back(field);
    if (fields.size() < 15)
        return false;
    out.parent = std::stol(fields[1]);
    out.ticks = std::stoull(fields[11]) + std::stoull(fields[12]) + std::stoull(fields[13]) +
                std::stoull(fields[14]);
    return true;
}

} // namespace

double tree_cpu_seconds() {
    std::map<long, ProcessTimes> processes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() ||
            !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        ProcessTimes times;
        if (read_stat(entry.path() / "stat", times))
            processes[std::stol(name)] = times;
    }
    const long self = getpid();
    unsigned long long ticks = 0;
    for (const auto& [pid, times] : processes) {
        // Walk up to see whether this process descends from us.
        for (long up = pid; up > 1;) {
            if (up == self) {
                ticks += times.ticks;
                break;
            }
            auto it = processes.find(up);
            if (it == processes.end())
                break;
            up = it->second.parent;
        }
    }
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    auto rank = static_cast<size_t>(std::ceil(fraction * double(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

std::vector<double> times_ms(int runs, const std::function<void()>& run,
                             const std::function<void()>& setup) {
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        if (setup)
            setup();
        const auto start = std::chrono::steady_clock::now();
        run();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    return times;
}

} // namespace bench
