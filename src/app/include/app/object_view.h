#pragma once

#include "wbfuncs/document_info.h"

#include <gdkmm/pixbuf.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include <array>
#include <optional>
#include <vector>

// The Object View tree widget as the place where FillObjectTree puts its nodes. Between
// BeginUpdate and EndUpdate the model is detached from the view, so a page of many forms is
// drawn once, after the last node.
class ObjectView : public wbfuncs::ObjectTree {
public:
    // The store's columns: the node's picture (or none), then its text.
    ObjectView(Gtk::TreeView& view, Glib::RefPtr<Gtk::TreeStore> store);

    void Clear() override;
    void BeginUpdate() override;
    void EndUpdate() override;
    Node Add(std::optional<Node> parent, const std::string& text, int image,
             int selected_image) override;
    void ExpandAll(Node node) override;

    // The toolbar's eight pictures at 16 x 16, in the toolbar's order: stop, home, refresh,
    // forward, back, search, cross, star.
    static const std::array<Glib::RefPtr<Gdk::Pixbuf>, 8>& Pictures();

private:
    Gtk::TreeView& view_;
    Glib::RefPtr<Gtk::TreeStore> store_;
    std::vector<Gtk::TreeIter> nodes_;
    int updating_ = 0;
    // Expansion waits for the model to be shown again.
    std::vector<Node> to_expand_;
};
