#include "accessibility_bus.h"

#include <gdk/gdk.h>
#include <glib.h>

#include <string_view>

namespace platform {
namespace {

bool is_set(const char* variable) {
    const char* value = g_getenv(variable);
    return value && *value;
}

// GTK loads its bridge to the accessibility bus unless told not to.
bool bridge_switched_off() {
    const char* gtk_a11y = g_getenv("GTK_A11Y");
    return is_set("NO_AT_BRIDGE") || (gtk_a11y && std::string_view(gtk_a11y) == "none");
}

// Where the bridge looks for the bus, in its order, without starting anything: an address in
// the environment, one the display names, or a session bus that can start it.
bool accessibility_bus_findable() {
    if (is_set("AT_SPI_BUS_ADDRESS"))
        return true;
    if (GdkDisplay* display = gdk_display_get_default()) {
        GdkAtom type = GDK_NONE;
        gint format = 0;
        gint length = 0;
        guchar* data = nullptr;
        const bool named =
            gdk_property_get(gdk_screen_get_root_window(gdk_display_get_default_screen(display)),
                             gdk_atom_intern_static_string("AT_SPI_BUS"),
                             gdk_atom_intern_static_string("STRING"), 0, 1024, FALSE, &type,
                             &format, &length, &data) &&
            length > 0;
        g_free(data);
        if (named)
            return true;
    }
    const char* session = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (session && *session)
        return !std::string_view(session).starts_with("disabled:");
    g_autofree char* socket = g_build_filename(g_get_user_runtime_dir(), "bus", nullptr);
    return g_file_test(socket, G_FILE_TEST_EXISTS);
}

} // namespace

void keep_web_processes_off_missing_accessibility_bus() {
    if (g_getenv("WEBKIT_A11Y_BUS_ADDRESS"))
        return;
    if (bridge_switched_off() || !accessibility_bus_findable())
        g_setenv("WEBKIT_A11Y_BUS_ADDRESS", "", TRUE);
}

} // namespace platform
