#pragma once

#include "places/shell_folder.h"

#include <gdkmm/pixbuf.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

// Kinds of file-system entries, as item IDs carry them.
enum class EntryKind : char { Folder = 'D', File = 'F', Symlink = 'L' };

// The type name and icon of a file-system entry, from its name alone (the file is never read):
// "File folder", "Internet Shortcut" for .url files, "Link" for symlinks, otherwise the
// description of the content type the name suggests.
ItemDescription DescribeEntry(std::string_view name, EntryKind kind);

// The one list of small icons that every item's icon index points into, made from icon theme
// icons as they are first needed.
class SystemImageList {
public:
    static constexpr int kSize = 16;
    // The index of the named icon (made once per name).
    int IndexOf(const std::string& icon);
    // The icon at 16 pixels; null for an index that was never handed out, or when the theme has
    // neither the icon nor the generic file icon.
    Glib::RefPtr<Gdk::Pixbuf> Pixbuf(int index);

private:
    std::unordered_map<std::string, int> indexes_;
    std::vector<std::string> names_;
    std::vector<Glib::RefPtr<Gdk::Pixbuf>> pixbufs_;
    std::vector<bool> loaded_;
};
SystemImageList& SystemSmallImages();

} // namespace platform
