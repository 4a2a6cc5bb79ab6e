#pragma once

#include <gtk/gtk.h>

namespace platform {

// The print settings and page setup of the program, kept for every later print, print preview
// and page setup dialog of the session. Owned here; callers take their own reference to keep one.
GtkPrintSettings* kept_print_settings();
GtkPageSetup* kept_page_setup();
void keep_print_settings(GtkPrintSettings* settings);
void keep_page_setup(GtkPageSetup* setup);

// GTK's page setup dialog over the parent, showing the kept setup; what the user accepts is kept.
// Returns whether the user accepted.
bool run_page_setup_dialog(GtkWindow* parent);

} // namespace platform
