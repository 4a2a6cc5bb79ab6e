#pragma once

#include "places/item_id_list.h"

#include <functional>
#include <string>

namespace Gtk {
class Widget;
}

// One folder or link item of the favorites and history menus. It owns its two item ID lists.
struct TMenuEntry {
    platform::ShellIdList RelativeId; // relative to the folder that holds it
    platform::ShellIdList AbsoluteId; // from the desktop
    bool IsFolder = false;            // it opens a sub-menu
    bool Filled = false;              // its sub-menu has been enumerated
};

// Raised with the chosen menu item and its URL (possibly empty).
using TOnUrlSelectedEvent = std::function<void(Gtk::Widget* Sender, const std::string& Url)>;
