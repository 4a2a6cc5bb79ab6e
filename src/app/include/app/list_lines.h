#pragma once

#include <gtkmm/liststore.h>
#include <gtkmm/treeview.h>

#include <optional>
#include <string>

// What a line of the Document Info lists names, read through the list's filter.

// The list's row under the path, as a path of its unfiltered store; none for no row.
std::optional<Gtk::TreePath> StorePath(Gtk::TreeView& list, const Gtk::TreePath& shown);
// The line of the store's row; empty for no row.
std::string LineAt(const Glib::RefPtr<Gtk::ListStore>& store, const Gtk::TreePath& path);

// A picture's two lines in Images, "--url  :" and "--local:": its address and the file of its
// copy in the URL cache (empty when it has none).
struct PictureLines {
    std::string address;
    std::string local;
    int index = 0; // its place among the pictures of the view
};
// The picture either of its lines stands for.
std::optional<PictureLines> PictureAt(const Glib::RefPtr<Gtk::ListStore>& store,
                                      Gtk::TreePath path);
