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
#include <set>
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
    std::string name;
    long parent = 0;
    unsigned long long own = 0;      // utime + stime
    unsigned long long children = 0; // cutime + cstime
};

// Field 2 of /proc/<pid>/stat (the name) may hold spaces and parentheses; the rest follows the
// last ')'.
bool read_stat(const std::filesystem::path& file, ProcessTimes& out) {
    std::ifstream in(file);
    std::string line;
    if (!std::getline(in, line))
        return false;
    auto open = line.find('(');
    auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    out.name = line.substr(open + 1, close - open - 1);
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
    out.own = std::stoull(fields[11]) + std::stoull(fields[12]);
    out.children = std::stoull(fields[13]) + std::stoull(fields[14]);
    return true;
}

bool is_number(const std::string& name) {
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The processes (or threads) of the folder; `complete` false when one went while it was read.
std::map<long, ProcessTimes> read_all(const std::filesystem::path& folder, bool& complete) {
    std::map<long, ProcessTimes> entries;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        ProcessTimes times;
        if (!is_number(name))
            continue;
        if (read_stat(entry.path() / "stat", times))
            entries[std::stol(name)] = times;
        else
            complete = false;
    }
    return entries;
}

// The processes that descend from this one.
std::map<long, ProcessTimes> descendants(const std::map<long, ProcessTimes>& processes) {
    const long self = getpid();
    std::map<long, ProcessTimes> found;
    for (const auto& [pid, times] : processes)
        for (long up = times.parent; pid != self && up > 1;) {
            if (up == self) {
                found[pid] = times;
                break;
            }
            auto it = processes.find(up);
            if (it == processes.end())
                break;
            up = it->second.parent;
        }
    return found;
}

} // namespace

CpuParts tree_cpu_parts(const std::set<std::string>& shown, const std::set<std::string>& left_out) {
    const double tick = double(sysconf(_SC_CLK_TCK));
    const long self = getpid();
    // A process of the tree that is reaped while the tree is read moves its time into its
    // parent's children's times: read before and after that, it would count twice, or not at all
    // (a web process of the last run's view, a second of CPU). The tree is read again then.
    std::map<long, ProcessTimes> processes;
    std::map<long, ProcessTimes> tree;
    for (int attempt = 0; attempt < 20; ++attempt) {
        bool complete = true;
        processes = read_all("/proc", complete);
        tree = descendants(processes);
        std::error_code error;
        for (const auto& [pid, times] : tree)
            complete = complete &&
                       std::filesystem::exists("/proc/" + std::to_string(pid) + "/stat", error);
        if (complete)
            break;
    }
    CpuParts parts;
    for (const auto& [pid, times] : tree) {
        const double seconds = double(times.own + times.children) / tick;
        parts.total += seconds;
        parts.parts[times.name] += seconds;
    }
    // This process: each thread named in `shown` or `left_out` on its own, the rest (with the
    // children it has waited for) as "self".
    auto own = processes.find(self);
    double rest =
        own == processes.end() ? 0 : double(own->second.own + own->second.children) / tick;
    bool ignored = true;
    for (const auto& [tid, thread] : read_all("/proc/self/task", ignored)) {
        const double seconds = double(thread.own) / tick;
        if (shown.contains(thread.name)) {
            parts.parts[thread.name] += seconds;
            parts.total += seconds;
        } else if (left_out.contains(thread.name)) {
            parts.left_out[thread.name] += seconds;
        } else {
            continue;
        }
        rest -= seconds;
    }
    parts.parts["self"] += rest;
    parts.total += rest;
    return parts;
}

double tree_cpu_seconds() {
    return tree_cpu_parts({}, {}).total;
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
