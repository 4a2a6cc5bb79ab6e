/*
 * Finds the window around a widget, and lets a window made with new delete itself after it has
 * been hidden.
 */
#include "dialog_support.h"

#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <memory>

namespace platform {

GtkWindow* window_of(GtkWidget* widget) {
    if (!widget)
        return nullptr;
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    // GTK returns the topmost ancestor even when that is not a window, as for a widget not yet
    // placed in one, hence the tests.
    return top && gtk_widget_is_toplevel(top) && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

Gtk::Window* own_window(Gtk::Window* window) {
    // The flag is shared by the copies of the handler. A second hide before the idle call runs
    // would otherwise queue a second delete.
    auto deleted = std::make_shared<bool>(false);
    window->signal_hide().connect([window, deleted] {
        if (*deleted)
            return;
        *deleted = true;
        // Not inside the window's own signal: it is still being emitted.
        Glib::signal_idle().connect_once([window] { delete window; });
    });
    return window;
}

} // namespace platform
