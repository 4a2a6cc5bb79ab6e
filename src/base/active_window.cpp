/*
 * Searches GTK's toplevels for the active window, keeping the first visible one as fallback.
 */
#include "base/active_window.h"

#include <gtkmm/window.h>

namespace platform {

Gtk::Window* ActiveWindow() {
    Gtk::Window* visible = nullptr;
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        // GTK lists popups such as menus among the toplevels too.
        if (!window->get_visible() || window->get_window_type() != Gtk::WINDOW_TOPLEVEL)
            continue;
        if (window->is_active())
            return window;
        if (!visible)
            visible = window;
    }
    return visible;
}

} // namespace platform
