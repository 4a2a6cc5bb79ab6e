#pragma once

#include <gtk/gtk.h>

#include <string>

namespace Gtk {
class Window;
}

namespace platform {

// The window a widget sits in, or null when it is in none.
GtkWindow* window_of(GtkWidget* widget);

// Shows an error box of the platform's own dialogs over the parent and waits until it is closed.
void show_error_box(GtkWindow* parent, const std::string& text);

// Hands a window to itself: it is deleted once it has been hidden (closed by the user or the
// program). Returns the window.
Gtk::Window* own_window(Gtk::Window* window);

} // namespace platform
