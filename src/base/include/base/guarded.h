#pragma once

#include <glibmm/exceptionhandler.h>

namespace platform {

// Runs an event handler called from C code (WebKit or GDK signals). An error must not unwind
// through C frames: it goes to the application's handlers, which report it, and the program goes
// on.
template <typename Function> void guarded(Function&& function) noexcept {
    try {
        function();
    } catch (...) {
        Glib::exception_handlers_invoke();
    }
}

} // namespace platform
