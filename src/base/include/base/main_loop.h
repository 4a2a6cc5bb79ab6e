#pragma once

#include <chrono>
#include <functional>

namespace platform {

// Tells every wait that the application is quitting, so that each one ends.
void request_quit();
bool quit_requested();
// Clears the quit request (a test that quit once and goes on).
void reset_quit_request();

// Sleeps in the GLib main loop, dispatching events, until `done` holds or the application quits.
// Events of every source are handled meanwhile, so other handlers (and other waits) run inside.
// Returns the last value of `done`.
// Inside a NoWaitScope, a wait that would sleep throws WaitForbidden instead.
bool wait_until(const std::function<bool()>& done);
// The same, for at most `bound`: returns false when the time ran out (or the application quits)
// before `done` held.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds bound);

// Marks code that no wait may run in: an engine signal handler that the engine itself waits on
// (the page that asked is blocked until the handler returns, so a wait for it cannot end). A
// wait started inside fails at once with WaitForbidden and logs a critical message, which fails
// any test that runs into it.
class NoWaitScope {
public:
    // `where` names the handler in the error; it must outlive the scope.
    explicit NoWaitScope(const char* where);
    ~NoWaitScope();
    NoWaitScope(const NoWaitScope&) = delete;
    NoWaitScope& operator=(const NoWaitScope&) = delete;

private:
    const char* outer_;
};

// What wait_until checks first; for a call that would start work it then waits for.
void check_wait_allowed();
// False inside a NoWaitScope: for work that would wait and can as well be left for later.
bool waits_allowed();

} // namespace platform
