/*
 * Chooses the type text and icon name for a directory entry, and keeps a list that turns icon
 * names into small pictures. DescribeEntry decides from the name and kind alone, without opening
 * the entry. The image list gives each icon name a fixed index and loads its picture on first
 * request. Both the content type cache and the list are shared by all callers and last until the
 * program ends.
 */
#include "places/file_info.h"

#include "places/registry.h"

#include <gio/gio.h>
#include <gtkmm/icontheme.h>

namespace platform {
namespace {

bool has_suffix(std::string_view name, std::string_view suffix) {
    return name.size() > suffix.size() &&
           g_ascii_strncasecmp(name.data() + name.size() - suffix.size(), suffix.data(),
                               suffix.size()) == 0;
}

// Looked up again on each call, with a fixed text when there is no key.
std::string internet_shortcut_type_name() {
    auto key = RegistryKey::OpenReadOnly(RegistryRoot::ClassesRoot, "InternetShortcut");
    return key ? key->ReadString("") : "Internet Shortcut";
}

// Content types by the name's extension; the description and icon are looked up once per type.
ItemDescription describe_content_type(std::string_view name) {
    static std::unordered_map<std::string, ItemDescription> known;
    std::string file_name(name);
    // No file data is passed, so the guess rests on the name. "a.txt" and "b.txt" get the same
    // type and share one cache entry.
    g_autofree char* type = g_content_type_guess(file_name.c_str(), nullptr, 0, nullptr);
    auto found = known.find(type);
    if (found != known.end())
        return found->second;
    ItemDescription description;
    g_autofree char* text = g_content_type_get_description(type);
    description.type_name = text ? text : "File";
    description.icon = "text-x-generic";
    g_autoptr(GIcon) icon = g_content_type_get_icon(type);
    // A themed icon lists its names in order of preference, ending with a null. The first one the
    // theme has wins; otherwise the generic text icon stays.
    auto theme = Gtk::IconTheme::get_default();
    if (icon && G_IS_THEMED_ICON(icon) && theme)
        for (const char* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon)); *names;
             ++names)
            if (theme->has_icon(*names)) {
                description.icon = *names;
                break;
            }
    known.emplace(type, description);
    return description;
}

} // namespace

// The order of the tests matters: a folder named "a.url" stays a folder, while a symlink of that
// name is shown as an internet shortcut.
ItemDescription DescribeEntry(std::string_view name, EntryKind kind) {
    if (kind == EntryKind::Folder)
        return {"File folder", "folder"};
    if (has_suffix(name, ".url"))
        return {internet_shortcut_type_name(), "text-html"};
    if (kind == EntryKind::Symlink)
        return {"Link", "emblem-symbolic-link"};
    return describe_content_type(name);
}

int SystemImageList::IndexOf(const std::string& icon) {
    // The next free index is used only if the name is new. The first icon gets 0, the second 1,
    // and asking for the first again gives 0. The three vectors must grow together, as one index
    // serves them all.
    auto [at, added] = indexes_.emplace(icon, static_cast<int>(names_.size()));
    if (added) {
        names_.push_back(icon);
        pixbufs_.emplace_back();
        loaded_.push_back(false);
    }
    return at->second;
}

Glib::RefPtr<Gdk::Pixbuf> SystemImageList::Pixbuf(int index) {
    if (index < 0 || index >= static_cast<int>(names_.size()))
        return {};
    auto i = static_cast<std::size_t>(index);
    if (!loaded_[i]) {
        // Set before trying, so an icon that fails to load is not tried again at each drawing; its
        // picture stays empty.
        loaded_[i] = true;
        auto theme = Gtk::IconTheme::get_default();
        for (const std::string& name : {names_[i], std::string("text-x-generic")}) {
            if (!theme || !theme->has_icon(name))
                continue;
            try {
                pixbufs_[i] = theme->load_icon(name, kSize, Gtk::ICON_LOOKUP_FORCE_SIZE);
                break;
            } catch (const Glib::Error&) {
                // A broken icon file: try the generic one.
            }
        }
    }
    return pixbufs_[i];
}

SystemImageList& SystemSmallImages() {
    static SystemImageList list;
    return list;
}

} // namespace platform
