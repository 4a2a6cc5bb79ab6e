#include "base/main_loop.h"

#include "base/errors.h"

#include <glib.h>

#include <string>

namespace platform {
namespace {
bool quitting = false;
// The innermost NoWaitScope, if any.
const char* no_wait_in = nullptr;
} // namespace

NoWaitScope::NoWaitScope(const char* where) : outer_(no_wait_in) {
    no_wait_in = where;
}

NoWaitScope::~NoWaitScope() {
    no_wait_in = outer_;
}

void check_wait_allowed() {
    if (!no_wait_in)
        return;
    std::string what = std::string("A wait was started inside ") + no_wait_in +
                       ", where the engine waits for the program";
    g_critical("%s", what.c_str());
    throw WaitForbidden(what);
}

bool waits_allowed() {
    return no_wait_in == nullptr;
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
        // A wait whose condition already holds runs nothing and is no wait.
        check_wait_allowed();
        g_main_context_iteration(nullptr, TRUE);
    }
    return true;
}

} // namespace platform
