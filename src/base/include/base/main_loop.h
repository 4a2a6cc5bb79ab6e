#pragma once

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
bool wait_until(const std::function<bool()>& done);

} // namespace platform
