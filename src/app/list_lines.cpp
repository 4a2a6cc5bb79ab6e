/*
 * Maps a line picked in a possibly filtered list to its store row, then reads the text or picture
 * there. A filter numbers rows differently, so a shown path needs StorePath before LineAt or
 * PictureAt.
 */
#include "app/list_lines.h"

#include <gtkmm/treemodelfilter.h>

#include <string_view>

std::optional<Gtk::TreePath> StorePath(Gtk::TreeView& list, const Gtk::TreePath& shown) {
    if (shown.empty())
        return std::nullopt;
    auto filtered = Glib::RefPtr<Gtk::TreeModelFilter>::cast_dynamic(list.get_model());
    if (!filtered)
        return shown;
    Gtk::TreePath path = filtered->convert_path_to_child_path(shown);
    if (path.empty())
        return std::nullopt;
    return path;
}

std::string LineAt(const Glib::RefPtr<Gtk::ListStore>& store, const Gtk::TreePath& path) {
    Gtk::TreeIter row = store->get_iter(path);
    if (!row)
        return {};
    Glib::ustring line;
    row->get_value(0, line);
    return line;
}

std::optional<PictureLines> PictureAt(const Glib::RefPtr<Gtk::ListStore>& store,
                                      Gtk::TreePath path) {
    constexpr std::string_view url = "--url  :";
    constexpr std::string_view local = "--local:";
    std::string line = LineAt(store, path);
    if (line.starts_with(local)) {
        if (!path.prev())
            return std::nullopt;
        line = LineAt(store, path);
    }
    if (!line.starts_with(url))
        return std::nullopt;
    // Relies on two store lines per picture: picking row 5, a local line, steps back to row 4,
    // gives index 2 and reads row 5 again as the copy. With no local line next, the copy stays
    // empty.
    const int index = path.empty() ? 0 : path[0] / 2;
    path.next();
    std::string copy = LineAt(store, path);
    return PictureLines{line.substr(url.size()),
                        copy.starts_with(local) ? copy.substr(local.size()) : std::string(), index};
}
