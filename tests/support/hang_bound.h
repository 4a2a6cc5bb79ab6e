#pragma once

#include "base/settings.h"

#include <chrono>

namespace testing_support {

// For its lifetime, the program takes a page as hung after `bound` instead of the setting's
// default: a test that waits a hang out waits this long, not seconds.
class HangBound {
public:
    explicit HangBound(std::chrono::milliseconds bound) : before_(platform::settings()) {
        platform::Settings changed = before_;
        changed.hang_bound_ms = static_cast<int>(bound.count());
        platform::save_settings(changed);
    }
    ~HangBound() { platform::save_settings(before_); }
    HangBound(const HangBound&) = delete;
    HangBound& operator=(const HangBound&) = delete;

private:
    platform::Settings before_;
};

} // namespace testing_support
