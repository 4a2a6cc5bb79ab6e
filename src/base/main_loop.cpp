#include "base/main_loop.h"

#include <glib.h>

namespace platform {
namespace {
bool quitting = false;
}

void request_quit() {
    quitting = true;
    g_main_context_wakeup(nullptr);
}

bool quit_requested() {
    return quitting;
}

void reset_quit_request() {
    quitting = false;
}

bool wait_until(const std::function<bool()>& done) {
    // A blocking iteration returns after each dispatched source, and everything that can end a
    // wait (an answer, a closed browser, a dead web process, a quit) is such a dispatch.
    while (!done()) {
        if (quitting)
            return false;
        g_main_context_iteration(nullptr, TRUE);
    }
    return true;
}

} // namespace platform
