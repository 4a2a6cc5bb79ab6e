#pragma once

#include <glibmm/refptr.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/treemodelfilter.h>
#include <gtkmm/treeview.h>

#include <string>
#include <string_view>

// Whether `line` contains `folded_needle` (folded with fold_case), letter case ignored.
bool contains_ignoring_case(std::string_view line, const std::string& folded_needle);
// The text with its letter case folded: ASCII letters lowered, other text by Unicode's case
// folding. The text is UTF-8.
std::string fold_case(std::string_view text);

// The filter field above one of Document Info's lists: typing keeps the lines that contain the
// text, letter case ignored, and the label beside it says "N of M"; Escape clears the field.
// The text typed stays when the list is filled anew, and filters the new lines.
class ListFilter {
public:
    ListFilter(Gtk::TreeView& view, Glib::RefPtr<Gtk::ListStore> store, Gtk::SearchEntry& entry,
               Gtk::Label& count);
    // The view no longer shows the lines through a filter that asks this one.
    ~ListFilter();
    ListFilter(const ListFilter&) = delete;
    ListFilter& operator=(const ListFilter&) = delete;

    // Before the list is filled anew: the view shows nothing and nothing follows the store, so
    // that each line added costs no more than the store's own work. Gives the fill's number.
    unsigned detach();
    // Whether no fill began after this one (a fill that yields to the main loop may be
    // overtaken by another, and then stops).
    bool is_latest_fill(unsigned fill) const { return fill == fills_; }
    // After: the view shows the store's lines, through a filter while a text is typed.
    void attach();

    const Glib::RefPtr<Gtk::ListStore>& store() const { return store_; }

private:
    static gboolean visible(GtkTreeModel* model, GtkTreeIter* row, gpointer data);
    void refilter();
    void show_count();

    Gtk::TreeView& view_;
    Glib::RefPtr<Gtk::ListStore> store_;
    Gtk::SearchEntry& entry_;
    Gtk::Label& count_;
    Glib::RefPtr<Gtk::TreeModelFilter> filter_;
    std::string needle_; // folded
    unsigned fills_ = 0;
};
