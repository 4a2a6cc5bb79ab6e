#pragma once

namespace Gtk {
class Window;
}

namespace platform {

// The program's window that is active now (the one a dialog belongs over), or any visible one of
// its windows; null when none is shown.
Gtk::Window* ActiveWindow();

} // namespace platform
