/*
 * Tests the Ctrl bit in the default display's current modifier state; without a display the answer
 * is false.
 */
#include "base/keyboard.h"

#include <gdk/gdk.h>

namespace platform {

bool control_key_down() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return false;
    guint state = gdk_keymap_get_modifier_state(gdk_keymap_get_for_display(display));
    return (state & GDK_CONTROL_MASK) != 0;
}

} // namespace platform
