/*
 * Counts the check marks that code is setting, so that MarkBeingSet() stays true through nested
 * calls and drops back after an exception.
 */
#include "app/menu_marks.h"

#include <gtkmm/checkmenuitem.h>

namespace {
int marking = 0;
}

void SetMarkQuietly(Gtk::CheckMenuItem& item, bool checked) {
    ++marking;
    try {
        item.set_active(checked);
    } catch (...) {
        --marking;
        throw;
    }
    --marking;
}

bool MarkBeingSet() {
    return marking > 0;
}
