#pragma once

#include <gdkmm/pixbuf.h>

#include <string>

namespace platform {

// An icon object; it has a handle once an icon was loaded into it.
struct Icon {
    Glib::RefPtr<Gdk::Pixbuf> Handle;
    bool HandleAllocated() const { return static_cast<bool>(Handle); }
};

// Loads the 16 x 16 icon named by an icon path (module name, "#", resource number, as in
// "zelvane-zones#0004") into the icon. False when the path holds no "#" or names no module of
// ours; true once the module is found, even when it holds no icon of that number (the icon then
// has no handle).
bool LoadIconFromResource(const std::string& icon_path, Icon& icon);

} // namespace platform
