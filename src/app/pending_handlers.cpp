#include "app/main_window.h"

// Commands whose work comes with the features still to be built. Each is wired to its menu item
// or button already, so that the window is complete; until then it does nothing.

void TfrmMyBrowser::DesignMode1Click() {}
void TfrmMyBrowser::AddHTML1Click() {}
