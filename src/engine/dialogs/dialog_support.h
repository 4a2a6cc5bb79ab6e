#pragma once

#include <gtk/gtk.h>

namespace Gtk {
class Window;
}

namespace platform {

// The window a widget sits in, or null when it is in none.
GtkWindow* window_of(GtkWidget* widget);

// Hands a window to itself: it is deleted once it has been hidden (closed by the user or the
// program). Returns the window.
Gtk::Window* own_window(Gtk::Window* window);

} // namespace platform
