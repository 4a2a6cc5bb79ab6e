/*
 * Builds menus in two stages: entries are queued under their parent item, and the queue becomes
 * widgets when that parent's sub-menu is shown or SubmenuOpening is called. A derived class
 * supplies EntryClick and RefreshMenu, and MakeRootItem has to run before commands are added or
 * the top item is cleared. The queue is keyed by item pointer, so it has to be emptied before the
 * items it names are destroyed. Over-long queues are split into range items that are queues
 * themselves, so the same path handles every level.
 */
#include "menus/shell_menu.h"

#include "places/file_info.h"

#include <algorithm>
#include <iterator>

#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/image.h>
#include <gtkmm/separatormenuitem.h>

TMenuItem::TMenuItem(const std::string& caption)
    : box_(Gtk::ORIENTATION_HORIZONTAL, 6), label_(caption) {
    label_.set_xalign(0);
    // The label is packed from the end so that an icon packed later from the start lands to its
    // left.
    box_.pack_end(label_, Gtk::PACK_EXPAND_WIDGET);
    add(box_);
    label_.show();
    box_.show();
}

void TMenuItem::SetImageIndex(int index) {
    if (auto pixbuf = platform::SystemSmallImages().Pixbuf(index)) {
        auto* image = Gtk::make_managed<Gtk::Image>(pixbuf);
        box_.pack_start(*image, Gtk::PACK_SHRINK);
        image->show();
    }
}

void TMenuItem::SetHint(const std::string& hint) {
    hint_ = hint;
    if (!hint.empty())
        set_tooltip_text(hint);
}

namespace {

// The first characters of a caption, for the caption of a range of entries.
std::string caption_start(const std::string& caption) {
    // Counted in characters, not bytes, so a multi-byte letter is never cut. A caption of 31
    // characters becomes its first 30 and an ellipsis; one of 30 stays whole.
    constexpr glong kLongest = 30;
    if (g_utf8_strlen(caption.c_str(), -1) <= kLongest)
        return caption;
    g_autofree char* start = g_utf8_substring(caption.c_str(), 0, kLongest);
    return std::string(start) + "\u2026";
}

} // namespace

TShellMenu::~TShellMenu() = default;

// Returns the existing sub-menu if there is one, so the show handler is connected once per menu
// made here. The handler lets RootOpening act first for the top item, so entries it queues are
// made in the same opening.
Gtk::Menu* TShellMenu::SubMenu(Gtk::MenuItem* item) {
    if (Gtk::Menu* menu = item->get_submenu())
        return menu;
    auto* menu = Gtk::make_managed<Gtk::Menu>();
    item->set_submenu(*menu);
    // Connected before the menu is shown, so that its items are there when it is laid out.
    menu->signal_show().connect(
        [this, item] {
            if (item == root_item_.get())
                RootOpening();
            CreatePendingItems(item);
        },
        false);
    return menu;
}

// A null item, or one without a sub-menu, gives an empty list. Separators and the invisible
// placeholders are menu items too and are included.
std::vector<Gtk::MenuItem*> TShellMenu::SubItems(Gtk::MenuItem* item) {
    std::vector<Gtk::MenuItem*> items;
    if (Gtk::Menu* menu = item ? item->get_submenu() : nullptr)
        for (Gtk::Widget* child : menu->get_children())
            if (auto* entry = dynamic_cast<Gtk::MenuItem*>(child))
                items.push_back(entry);
    return items;
}

void TShellMenu::MakeRootItem(Gtk::MenuShell* main_menu, int& menupos, const std::string& caption) {
    root_item_ = std::make_unique<Gtk::MenuItem>(caption);
    SubMenu(root_item_.get());
    root_item_->show();
    if (!main_menu)
        return;
    // With 5 items in the main menu, a position of 9 becomes 6 and the item is inserted at index
    // 5, the end; 0 or less becomes 1, index 0. The caller's variable receives the corrected
    // value. Without a main menu it is left alone.
    int count = static_cast<int>(main_menu->get_children().size());
    if (count + 1 < menupos)
        menupos = count + 1;
    else if (menupos <= 0)
        menupos = 1;
    main_menu->insert(*root_item_, menupos - 1);
}

void TShellMenu::AddEntryItem(Gtk::MenuItem* parent, PendingItem item) {
    pending_[parent].push_back(std::move(item));
}

void TShellMenu::CreatePendingItems(Gtk::MenuItem* parent) {
    auto waiting = pending_.find(parent);
    if (waiting == pending_.end())
        return;
    // The queue is taken out of the map before any item is made, so a second call for the same
    // opening, from SubmenuOpening and then the show handler, finds nothing and adds no
    // duplicates.
    std::vector<PendingItem> items = std::move(waiting->second);
    pending_.erase(waiting);
    Gtk::Menu* menu = SubMenu(parent);
    if (items.size() > kMostItemsInAMenu) {
        AddRangeItems(menu, std::move(items));
        return;
    }
    for (PendingItem& waiting_item : items) {
        auto* item = Gtk::make_managed<TMenuItem>(waiting_item.caption);
        item->Tag = waiting_item.tag;
        item->SetImageIndex(waiting_item.image_index);
        item->SetHint(waiting_item.hint);
        item->signal_activate().connect([this, item] { EntryClick(item); });
        if (waiting_item.folder)
            AddPlaceholderItem(item);
        menu->append(*item);
        item->show();
    }
}

void TShellMenu::AddRangeItems(Gtk::Menu* menu, std::vector<PendingItem> items) {
    // Both divisions round up. 450 entries give 3 ranges of 150. 50,000 would need 250 ranges, are
    // held to 200, and so get 250 entries each; such a range is over the limit itself and splits
    // into 2 of 125 when it opens.
    std::size_t ranges =
        std::min(kMostItemsInAMenu, (items.size() + kMostItemsInAMenu - 1) / kMostItemsInAMenu);
    std::size_t per_range = (items.size() + ranges - 1) / ranges;
    int folder_icon = platform::SystemSmallImages().IndexOf("folder");
    for (std::size_t first = 0; first < items.size(); first += per_range) {
        std::size_t end = std::min(items.size(), first + per_range);
        auto* range =
            Gtk::make_managed<TMenuItem>(caption_start(items[first].caption) + " \u2013 " +
                                         caption_start(items[end - 1].caption));
        range->SetImageIndex(folder_icon);
        // The entries are moved out here, so the range's caption has to be built from them first.
        // The range keeps Tag -1 and gets no EntryClick handler.
        pending_[range].assign(std::make_move_iterator(items.begin() + static_cast<long>(first)),
                               std::make_move_iterator(items.begin() + static_cast<long>(end)));
        AddPlaceholderItem(range);
        menu->append(*range);
        range->show();
    }
}

void TShellMenu::SubmenuOpening(Gtk::MenuItem* item) {
    if (item && item == root_item_.get())
        RootOpening();
    // EntryClick comes before the waiting items are made, because it may queue the folder's
    // entries. Range items have Tag -1 and skip it, as their entries are queued already.
    if (auto* entry = dynamic_cast<TMenuItem*>(item);
        entry && entry->Tag >= 0 && entry->get_submenu())
        EntryClick(entry);
    CreatePendingItems(item);
}

void TShellMenu::AddPlaceholderItem(Gtk::MenuItem* parent) {
    // An invisible item, so that the folder shows as a sub-menu before it is enumerated.
    auto* placeholder = Gtk::make_managed<Gtk::MenuItem>();
    SubMenu(parent)->append(*placeholder);
}

// The item is appended at once, so entries still waiting for the top item end up after it.
void TShellMenu::AddCommandItem(const std::string& caption, const sigc::slot<void>& handler) {
    auto* item = Gtk::make_managed<TMenuItem>(caption);
    item->signal_activate().connect(handler);
    SubMenu(root_item_.get())->append(*item);
    item->show();
}

void TShellMenu::AddSeparator(Gtk::MenuItem* parent) {
    auto* separator = Gtk::make_managed<Gtk::SeparatorMenuItem>();
    SubMenu(parent)->append(*separator);
    separator->show();
}

void TShellMenu::AddEmptyItem(Gtk::MenuItem* parent) {
    auto* empty = Gtk::make_managed<TMenuItem>(" (Empty) ");
    empty->set_sensitive(false);
    SubMenu(parent)->append(*empty);
    empty->show();
}

void TShellMenu::ClearRootItem() {
    // The keys point to items about to be destroyed, so they go first. The loop runs over a copied
    // list of children, which destroying them does not disturb. The top item and its sub-menu
    // stay, with the show handler connected.
    pending_.clear();
    for (Gtk::Widget* child : SubMenu(root_item_.get())->get_children())
        gtk_widget_destroy(child->gobj());
}

void TShellMenu::SortEntries(platform::IShellFolder& folder,
                             std::vector<std::unique_ptr<TMenuEntry>>& entries) {
    std::sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
        platform::HRESULT result = folder.CompareIDs(0, a->RelativeId.get(), b->RelativeId.get());
        // A low word of 0xFFFF reads as -1 and puts a before b; 1 or 0 does not. Entries that
        // compare equal may come out in either order.
        return static_cast<std::int16_t>(result & 0xFFFF) < 0;
    });
}

void TShellMenu::RefreshAfterClick() {
    if (refresh_due_)
        return;
    refresh_due_ = true;
    // Several requests before the idle call merge into one refresh. The flag is cleared before
    // RefreshMenu, so a request made during it queues another. Tracking this object drops the call
    // if the menu is destroyed first.
    Glib::signal_idle().connect_once(sigc::track_obj(
        [this] {
            refresh_due_ = false;
            RefreshMenu();
        },
        *this));
}
