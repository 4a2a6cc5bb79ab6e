/*
 * Keeps one print settings object and one page setup for the life of the process, each in a slot
 * made on first use. The keep functions replace a slot's object with a copy, and the page setup
 * dialog reads from the slots and writes back through them.
 */
#include "dialogs/print_setup.h"

#include "base/gobject_ptr.h"

#include <gtk/gtkunixprint.h>

namespace platform {
namespace {

GObjectPtr<GtkPrintSettings>& settings_slot() {
    static GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
    return settings;
}

GObjectPtr<GtkPageSetup>& setup_slot() {
    static GObjectPtr<GtkPageSetup> setup(gtk_page_setup_new());
    return setup;
}

} // namespace

// The pointer is borrowed: the next keep_print_settings() with a non-null argument replaces the
// object behind it.
GtkPrintSettings* kept_print_settings() {
    return settings_slot().get();
}

GtkPageSetup* kept_page_setup() {
    return setup_slot().get();
}

// Stores a copy, so later changes to the caller's object do not reach the kept one; null leaves
// the slot as it was.
void keep_print_settings(GtkPrintSettings* settings) {
    if (settings)
        settings_slot() = GObjectPtr<GtkPrintSettings>(gtk_print_settings_copy(settings));
}

void keep_page_setup(GtkPageSetup* setup) {
    if (setup)
        setup_slot() = GObjectPtr<GtkPageSetup>(gtk_page_setup_copy(setup));
}

bool run_page_setup_dialog(GtkWindow* parent) {
    GtkWidget* dialog = gtk_page_setup_unix_dialog_new("Page Setup", parent);
    auto* setup_dialog = GTK_PAGE_SETUP_UNIX_DIALOG(dialog);
    gtk_page_setup_unix_dialog_set_page_setup(setup_dialog, kept_page_setup());
    gtk_page_setup_unix_dialog_set_print_settings(setup_dialog, kept_print_settings());
    bool accepted = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
    if (accepted) {
        // Both getters return objects the dialog owns, so they are copied before it is destroyed.
        keep_page_setup(gtk_page_setup_unix_dialog_get_page_setup(setup_dialog));
        keep_print_settings(gtk_page_setup_unix_dialog_get_print_settings(setup_dialog));
    }
    gtk_widget_destroy(dialog);
    return accepted;
}

} // namespace platform
