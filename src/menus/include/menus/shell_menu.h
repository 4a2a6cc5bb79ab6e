#pragma once

#include "menus/menu_entry.h"

#include "places/shell_folder.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/menushell.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// An item of the favorites and history menus: a caption with an optional small icon, the Tag
// that is the index of its entry, and a hint (a page's URL, also its tooltip).
class TMenuItem : public Gtk::MenuItem {
public:
    explicit TMenuItem(const std::string& caption);
    std::string Caption() const { return label_.get_text(); }
    // Shows the icon of the system image list at this index.
    void SetImageIndex(int index);
    void SetHint(const std::string& hint);
    const std::string& Hint() const { return hint_; }

    int Tag = -1;

private:
    Gtk::Box box_;
    Gtk::Label label_;
    std::string hint_;
};

// What the two menu components share: the top item in the main menu, the items of entries, the
// placeholders that make folders sub-menus, " (Empty) " items, and rebuilding after a click.
//
// A menu's entry items are made as the menu is about to open: a folder of thousands of favorites
// is enumerated at once, but its menu items cost only when they are shown. A menu of more entries
// than kMostItemsInAMenu shows them in sub-menus of consecutive entries ("Apple ... Kiwi"), each
// made when it opens: GTK takes time in the square of a menu's items to lay it out (5,000 items
// took 5.5 s to open, 12,000 over a minute).
class TShellMenu : public sigc::trackable {
public:
    static constexpr std::size_t kMostItemsInAMenu = 200;

    virtual ~TShellMenu();

    // The top item; null before BuildMenu.
    Gtk::MenuItem* RootItem() const { return root_item_.get(); }
    // What happens when an item's sub-menu is about to open: a folder entry is enumerated (on
    // its first opening), then the waiting items are made.
    void SubmenuOpening(Gtk::MenuItem* item);
    // The items of an item's sub-menu, as they are now.
    static std::vector<Gtk::MenuItem*> SubItems(Gtk::MenuItem* item);

    virtual void EntryClick(TMenuItem* Sender) = 0;
    virtual void RefreshMenu() = 0;
    // The top item's menu is about to open, before its waiting items are made.
    virtual void RootOpening() {}

protected:
    struct PendingItem {
        int tag;
        std::string caption;
        int image_index;
        bool folder;
        std::string hint;
    };

    // Makes the top item and puts it into the main menu at the 1-based `menupos`, which is first
    // corrected into the menu's range.
    void MakeRootItem(Gtk::MenuShell* main_menu, int& menupos, const std::string& caption);
    // An entry's item, made when its parent's sub-menu is about to open.
    void AddEntryItem(Gtk::MenuItem* parent, PendingItem item);
    // A command item at the end of the top item's sub-menu.
    void AddCommandItem(const std::string& caption, const sigc::slot<void>& handler);
    void AddSeparator(Gtk::MenuItem* parent);
    void AddEmptyItem(Gtk::MenuItem* parent);
    // Frees every sub-item of the top item, nested ones and waiting ones too.
    void ClearRootItem();
    // RefreshMenu once the click being handled is over: the menu framework still uses the
    // clicked item afterwards.
    void RefreshAfterClick();
    Gtk::Menu* SubMenu(Gtk::MenuItem* item);
    void CreatePendingItems(Gtk::MenuItem* parent);
    // Sorts entries of one folder by its CompareIDs with rule 0: the low 16 bits of the result,
    // read as a signed number, order two entries.
    static void SortEntries(platform::IShellFolder& folder,
                            std::vector<std::unique_ptr<TMenuEntry>>& entries);

private:
    void AddPlaceholderItem(Gtk::MenuItem* parent);
    // One item per range of consecutive entries, each with the range's entries waiting in its
    // sub-menu.
    void AddRangeItems(Gtk::Menu* menu, std::vector<PendingItem> items);

    std::unique_ptr<Gtk::MenuItem> root_item_;
    std::map<Gtk::MenuItem*, std::vector<PendingItem>> pending_;
    bool refresh_due_ = false;
};
