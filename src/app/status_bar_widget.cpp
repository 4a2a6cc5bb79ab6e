/*
 * Registers a GtkFixed subclass whose preferred width is 0, so that its children's widths do not
 * keep the window from being made narrower.
 */
#include "app/status_bar_widget.h"

#include <gtk/gtk.h>

namespace {

struct ZelvaneStatusBar {
    GtkFixed parent;
};

struct ZelvaneStatusBarClass {
    GtkFixedClass parent_class;
};

G_DEFINE_TYPE(ZelvaneStatusBar, zelvane_status_bar, GTK_TYPE_FIXED)

void zelvane_status_bar_get_preferred_width(GtkWidget*, gint* minimum, gint* natural) {
    *minimum = 0;
    *natural = 0;
}

void zelvane_status_bar_class_init(ZelvaneStatusBarClass* type) {
    GTK_WIDGET_CLASS(type)->get_preferred_width = zelvane_status_bar_get_preferred_width;
}

void zelvane_status_bar_init(ZelvaneStatusBar*) {}

} // namespace

void RegisterStatusBarWidget() {
    // Has to run before anything looks the type up by name.
    g_type_ensure(zelvane_status_bar_get_type());
}
