#pragma once

#include <chrono>
#include <functional>
#include <vector>

// What the shell benchmarks share: timing a piece of work several times.
namespace shell_bench {

// Milliseconds that `work` took, one figure per run; `prepare` runs untimed before each.
inline std::vector<double> time_runs(int runs, const std::function<void()>& prepare,
                                     const std::function<void()>& work) {
    std::vector<double> figures;
    for (int run = 0; run < runs; ++run) {
        if (prepare)
            prepare();
        auto start = std::chrono::steady_clock::now();
        work();
        figures.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    return figures;
}

} // namespace shell_bench
