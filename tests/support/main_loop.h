#pragma once

#include <chrono>
#include <functional>

namespace testing_support {

// Iterates the default GLib main context, sleeping between events, until the condition holds or
// the limit passes. Returns whether the condition holds. The condition is also re-checked every
// 50 ms, so state that changes outside this process (files, other processes) is noticed too.
bool run_until(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(20));

// Processes events for this long.
void run_for(std::chrono::milliseconds duration);

// Dispatches what is ready now without waiting for anything new.
void run_pending();

} // namespace testing_support
