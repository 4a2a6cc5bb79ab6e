/*
 * Ties a signal connection's id to a weak reference on its object, so the connection ends with
 * this handler without keeping the object alive.
 */
#include "base/signal_handler.h"

#include "base/gobject_ptr.h"

#include <utility>

namespace platform {

SignalHandler::SignalHandler(gpointer object, gulong id) : id_(id) {
    g_weak_ref_init(&object_, object);
}

SignalHandler::SignalHandler(SignalHandler&& other) noexcept : SignalHandler() {
    *this = std::move(other);
}

SignalHandler& SignalHandler::operator=(SignalHandler&& other) noexcept {
    if (this == &other)
        return *this;
    // Cuts the connection held so far; once id_ is overwritten, nothing could disconnect it.
    reset();
    GObjectPtr<GObject> object(static_cast<GObject*>(g_weak_ref_get(&other.object_)));
    g_weak_ref_set(&object_, object.get());
    id_ = std::exchange(other.id_, 0);
    g_weak_ref_set(&other.object_, nullptr);
    return *this;
}

SignalHandler::~SignalHandler() {
    reset();
    g_weak_ref_clear(&object_);
}

void SignalHandler::reset() {
    gulong id = std::exchange(id_, 0);
    GObjectPtr<GObject> object(static_cast<GObject*>(g_weak_ref_get(&object_)));
    g_weak_ref_set(&object_, nullptr);
    // A finalized object comes back null, and its handlers went with it, so there is nothing to
    // cut.
    if (object && id && g_signal_handler_is_connected(object.get(), id))
        g_signal_handler_disconnect(object.get(), id);
}

} // namespace platform
