#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// What an in-process benchmark needs around it: a display, a private HOME, and the figures that
// the system keeps about its processes.
namespace bench {

// Without a display, starts a private Xvfb for this program.
// Also sets the environment every benchmark run shares.
void ensure_display();

// A fresh folder for HOME and the XDG folders, removed again at the end; set before GTK starts,
// since GLib reads those variables once.
class PrivateHome {
public:
    PrivateHome();
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

private:
    std::filesystem::path root_;
};

// CPU time (user + system) this process has used, in seconds.
double own_cpu_seconds();
// CPU time of this process and all of its descendants still running (web, network and sandbox
// processes), with what the children they have waited for used, in seconds.
double tree_cpu_seconds();

// The same by part, in seconds: each descendant by its name as the system keeps it (15
// characters: "WebKitWebProces", "WebKitNetworkPr"), each thread of this process named in `shown`
// by its name, and the rest of this process as "self". A thread named in `left_out` (a server
// that the benchmark runs beside the browser) counts apart, not in the total.
struct CpuParts {
    double total = 0;
    std::map<std::string, double> parts;
    std::map<std::string, double> left_out;
};
CpuParts tree_cpu_parts(const std::set<std::string>& shown, const std::set<std::string>& left_out);

// The value at the given fraction (0.5: median) of the figures, by nearest rank.
double percentile(std::vector<double> values, double fraction);

// The milliseconds of each of `runs` runs; `setup`, when given, runs untimed before each.
std::vector<double> times_ms(int runs, const std::function<void()>& run,
                             const std::function<void()>& setup = {});

} // namespace bench
