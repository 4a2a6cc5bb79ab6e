#pragma once

namespace Gtk {
class CheckMenuItem;
}

// GTK runs an item's click handler whenever its check mark changes, also when the program sets
// it. The program's own marks go through here, and the handlers ignore them.

// Sets a check or radio item's mark without running the click handlers of the items it changes.
void SetMarkQuietly(Gtk::CheckMenuItem& item, bool checked);
// True while the program sets a mark.
bool MarkBeingSet();
