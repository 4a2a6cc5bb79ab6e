#include "base/main_loop.h"

#include "base/errors.h"

#include <glib.h>

#include <algorithm>
#include <memory>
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

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    // The flag lives on the heap and the timer is removed however the wait ends: a condition or
    // a forbidden wait that throws leaves no timer that writes into a frame that is gone.
    struct Limit {
        explicit Limit(std::chrono::milliseconds bound)
            : source(g_timeout_add_full(
                  G_PRIORITY_DEFAULT,
                  static_cast<guint>(std::max<std::chrono::milliseconds::rep>(bound.count(), 0)),
                  [](gpointer data) {
                      *static_cast<bool*>(data) = true;
                      return G_SOURCE_REMOVE;
                  },
                  passed.get(), nullptr)) {}
        ~Limit() {
            if (!*passed)
                g_source_remove(source);
        }
        Limit(const Limit&) = delete;
        Limit& operator=(const Limit&) = delete;

        std::unique_ptr<bool> passed = std::make_unique<bool>(false);
        guint source;
    } limit(bound);
    return wait_until([&] { return *limit.passed || done(); }) && done();
}

} // namespace platform
