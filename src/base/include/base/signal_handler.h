#pragma once

#include <glib-object.h>

namespace platform {

// One handler connected to a GObject's signal, kept with the object it was connected to: reset()
// or destruction disconnects it. The object is held weakly: a handler whose object has gone
// needs nothing done.
class SignalHandler {
public:
    SignalHandler() { g_weak_ref_init(&object_, nullptr); }
    // Takes a handler already connected to the object.
    SignalHandler(gpointer object, gulong id);
    static SignalHandler connect(gpointer object, const char* signal, GCallback callback,
                                 gpointer data) {
        return SignalHandler(object, g_signal_connect(object, signal, callback, data));
    }
    SignalHandler(SignalHandler&& other) noexcept;
    SignalHandler& operator=(SignalHandler&& other) noexcept;
    SignalHandler(const SignalHandler&) = delete;
    SignalHandler& operator=(const SignalHandler&) = delete;
    ~SignalHandler();

    void reset();
    explicit operator bool() const { return id_ != 0; }

private:
    GWeakRef object_;
    gulong id_ = 0;
};

} // namespace platform
