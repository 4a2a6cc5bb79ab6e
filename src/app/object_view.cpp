/*
 * Fills a Gtk::TreeView through its Gtk::TreeStore and names rows by number: Add returns a row's
 * index in nodes_, which later serves as a parent or as the row to expand. Between BeginUpdate and
 * EndUpdate the view has no model, so expansions wait in to_expand_ until the outermost EndUpdate.
 * Clear starts the numbering again at 0, so older numbers must not be used after it.
 */
#include "app/object_view.h"

#include <string>

namespace {
// Add writes by these numbers, so the store's column 0 must hold a pixbuf and column 1 text.
enum Column { kPicture = 0, kText = 1 };
} // namespace

ObjectView::ObjectView(Gtk::TreeView& view, Glib::RefPtr<Gtk::TreeStore> store)
    : view_(view), store_(std::move(store)) {}

const std::array<Glib::RefPtr<Gdk::Pixbuf>, 8>& ObjectView::Pictures() {
    static const std::array<Glib::RefPtr<Gdk::Pixbuf>, 8> pictures = [] {
        std::array<Glib::RefPtr<Gdk::Pixbuf>, 8> loaded;
        const char* names[] = {"stop", "home",   "refresh", "forward",
                               "back", "search", "cross",   "favorites"};
        for (std::size_t i = 0; i < loaded.size(); ++i)
            loaded[i] = Gdk::Pixbuf::create_from_resource(
                std::string("/org/zelvane/icons/") + names[i] + ".png", 16, 16, true);
        return loaded;
    }();
    return pictures;
}

void ObjectView::Clear() {
    store_->clear();
    nodes_.clear();
    to_expand_.clear();
}

void ObjectView::BeginUpdate() {
    if (updating_++ == 0)
        view_.unset_model();
}

void ObjectView::EndUpdate() {
    if (updating_ == 0 || --updating_ > 0)
        return;
    // updating_ is 0 by now and the model is back, so ExpandAll acts on the rows and adds nothing
    // to to_expand_ during the loop.
    view_.set_model(store_);
    for (Node node : to_expand_)
        ExpandAll(node);
    to_expand_.clear();
}

ObjectView::Node ObjectView::Add(std::optional<Node> parent, const std::string& text, int image,
                                 int) {
    // The selected image is the same picture here: a GTK tree draws one per node.
    GdkPixbuf* picture = image >= 0 && image < static_cast<int>(Pictures().size())
                             ? Pictures()[static_cast<std::size_t>(image)]->gobj()
                             : nullptr;
    // A parent number past the end gives a top-level row, as no parent does.
    GtkTreeIter* above = parent && *parent < nodes_.size() ? nodes_[*parent].gobj() : nullptr;
    // One call of the store's: gtkmm's append, then a set per column, signal a node three times.
    GtkTreeIter row;
    gtk_tree_store_insert_with_values(store_->gobj(), &row, above, -1, kPicture, picture, kText,
                                      text.c_str(), -1);
    nodes_.emplace_back(GTK_TREE_MODEL(store_->gobj()), &row);
    return nodes_.size() - 1;
}

void ObjectView::ExpandAll(Node node) {
    if (node >= nodes_.size())
        return;
    if (updating_ > 0) {
        to_expand_.push_back(node);
        return;
    }
    view_.expand_row(store_->get_path(nodes_[node]), true);
}
