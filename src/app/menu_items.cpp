/*
 * Connects the layout's menu items to the window's handlers from one table, in a single pass. Each
 * row names an item by its layout id and says which kind of handler it has and whether the window
 * keeps a pointer to it. The pass looks the item up, stores the pointer if asked, then connects
 * the handler, so a missing id or an item of the wrong type stops the window's construction with
 * an error naming it.
 */
#include "app/main_window.h"

#include <stdexcept>
#include <string>
#include <type_traits>

namespace {

using W = TfrmMyBrowser;
using Handler = void (W::*)();
using ChoiceHandler = void (W::*)(Gtk::MenuItem*);
using Keep = void (*)(W&, Gtk::MenuItem&, const char*);

// Keeps a menu item in the window's member of that name, as the member's type.
template <auto Member> void keep(W& window, Gtk::MenuItem& item, const char* id) {
    using Item = std::remove_pointer_t<std::remove_reference_t<decltype(window.*Member)>>;
    // Item is the member's declared type with its reference and pointer removed, so a member
    // declared as a pointer to a check item accepts only check items. The cast tests the real
    // widget, since find has only established that it is some menu item.
    auto* typed = dynamic_cast<Item*>(&item);
    if (!typed)
        throw std::runtime_error(std::string("The window layout's ") + id +
                                 " is not the kind of menu item the window expects");
    // The window gets a plain pointer and no ownership; the widget belongs to the layout.
    window.*Member = typed;
}

// One line of the table. Fields left out stay null and are skipped, so a row may carry a handler,
// a member to keep, or both. No row sets more than one of the three handlers, though the loop
// tests each separately and would connect all that are set.
struct MenuItemRow {
    // Must match the layout's id exactly. Designated initializers have to follow the order of
    // these fields, so moving a field here breaks the rows that name it.
    const char* id;
    // The item's command.
    Handler on_activate = nullptr;
    // The state handler of the item's submenu, run as it opens.
    Handler on_open = nullptr;
    // One of a group of choices that share a handler; the handler is told which was chosen.
    ChoiceHandler on_choose = nullptr;
    // The member the handlers know the item by.
    Keep keep = nullptr;
};

} // namespace

// Runs once, from wire_layout, while the window is being built. A second run would connect each
// handler again, and one click would then carry out its command twice.
void TfrmMyBrowser::wire_menu_items() {
    // Every menu item the window handles or uses, by its id in the layout.
    const MenuItemRow rows[] = {
        // File
        {.id = "File1", .on_open = &W::File1Click},
        {.id = "NewTabBlank", .on_activate = &W::NewTabBlankClick},
        {.id = "Open1", .on_activate = &W::Open1Click},
        {.id = "SaveAs1", .on_activate = &W::SaveAs1Click, .keep = keep<&W::SaveAs1>},
        {.id = "Print1", .on_activate = &W::Print1Click, .keep = keep<&W::Print1>},
        {.id = "PrintPreview1",
         .on_activate = &W::PrintPreview1Click,
         .keep = keep<&W::PrintPreview1>},
        {.id = "PageSetup1", .on_activate = &W::PageSetup1Click, .keep = keep<&W::PageSetup1>},
        {.id = "Properties1", .on_activate = &W::Properties1Click, .keep = keep<&W::Properties1>},
        {.id = "OfflineMode1",
         .on_activate = &W::OfflineMode1Click,
         .keep = keep<&W::OfflineMode1>},
        {.id = "CancelDownloads1",
         .on_activate = &W::CancelDownloads1Click,
         .keep = keep<&W::CancelDownloads1>},
        {.id = "Exit1", .on_activate = &W::Exit1Click},
        // Edit
        {.id = "Edit2", .on_open = &W::Edit2Click},
        {.id = "Cut1", .on_activate = &W::Cut1Click, .keep = keep<&W::Cut1>},
        {.id = "Copy1", .on_activate = &W::Copy1Click, .keep = keep<&W::Copy1>},
        {.id = "Paste1", .on_activate = &W::Paste1Click, .keep = keep<&W::Paste1>},
        {.id = "SelectAll1", .on_activate = &W::SelectAll1Click, .keep = keep<&W::SelectAll1>},
        {.id = "Search1", .on_activate = &W::Search1Click, .keep = keep<&W::Search1>},
        // View
        {.id = "View1", .on_open = &W::View1Click},
        {.id = "ViewSource1", .on_activate = &W::ViewSource1Click, .keep = keep<&W::ViewSource1>},
        {.id = "CharacterSet1", .keep = keep<&W::CharacterSet1>},
        {.id = "CharSetAutomatic",
         .on_choose = &W::urkishWindows1Click,
         .keep = keep<&W::CharSetAutomatic>},
        {.id = "CentralEuropeanISO1", .on_choose = &W::urkishWindows1Click},
        {.id = "WesternEuropeanISO1",
         .on_choose = &W::urkishWindows1Click,
         .keep = keep<&W::WesternEuropeanISO1>},
        {.id = "UnicodeUTF81",
         .on_choose = &W::urkishWindows1Click,
         .keep = keep<&W::UnicodeUTF81>},
        {.id = "ArabicWindows1", .on_choose = &W::urkishWindows1Click},
        {.id = "BalticWindows1", .on_choose = &W::urkishWindows1Click},
        {.id = "ChineseSimplifiedGB2312", .on_choose = &W::urkishWindows1Click},
        {.id = "ChineseTraditionalBIG51",
         .on_choose = &W::urkishWindows1Click,
         .keep = keep<&W::ChineseTraditionalBIG51>},
        {.id = "GreekWindows1", .on_choose = &W::urkishWindows1Click},
        {.id = "Korean1", .on_choose = &W::urkishWindows1Click, .keep = keep<&W::Korean1>},
        {.id = "haiWindows1", .on_choose = &W::urkishWindows1Click},
        {.id = "urkishWindows1",
         .on_choose = &W::urkishWindows1Click,
         .keep = keep<&W::urkishWindows1>},
        {.id = "Zoom1", .on_open = &W::Zoom1Click, .keep = keep<&W::Zoom1>},
        {.id = "Largest1", .on_choose = &W::Smallest1Click, .keep = keep<&W::Largest1>},
        {.id = "Large1", .on_choose = &W::Smallest1Click, .keep = keep<&W::Large1>},
        {.id = "Medium1", .on_choose = &W::Smallest1Click, .keep = keep<&W::Medium1>},
        {.id = "Small1", .on_choose = &W::Smallest1Click, .keep = keep<&W::Small1>},
        {.id = "Smallest1", .on_choose = &W::Smallest1Click, .keep = keep<&W::Smallest1>},
        // Extras
        {.id = "Extras1", .on_open = &W::Extras1Click},
        {.id = "DesignMode1", .on_activate = &W::DesignMode1Click, .keep = keep<&W::DesignMode1>},
        {.id = "AddHTML1", .on_activate = &W::AddHTML1Click, .keep = keep<&W::AddHTML1>},
        {.id = "Cookie1", .on_activate = &W::Cookie1Click, .keep = keep<&W::Cookie1>},
        {.id = "InternetOptions1",
         .on_activate = &W::InternetOptions1Click,
         .keep = keep<&W::InternetOptions1>},
        {.id = "N9", .on_activate = &W::N9Click},
        // The tab bar's popup menu
        {.id = "CloseTab1", .on_activate = &W::CloseTab1Click, .keep = keep<&W::CloseTab1>},
        {.id = "DuplicateTab1",
         .on_activate = &W::DuplicateTab1Click,
         .keep = keep<&W::DuplicateTab1>},
    };

    // The table lives only as long as this call, so what a connection needs later, the handler and
    // the item, is copied into its slot and never refers back to the row.
    for (const MenuItemRow& row : rows) {
        Gtk::MenuItem* entry = find<Gtk::MenuItem>(row.id);
        // A row without keep is still connected, but no member is set for it here:
        // CentralEuropeanISO1 reaches its handler only as the argument bound below.
        if (row.keep)
            row.keep(*this, *entry, row.id);
        if (row.on_activate)
            entry->signal_activate().connect(sigc::mem_fun(*this, row.on_activate));
        // Goes through OpenMenu instead of straight to the handler, so that an exception is caught
        // there and reported once the menu is out of the way.
        if (row.on_open)
            // Before the submenu pops up, so that it shows the state the handler sets.
            entry->signal_activate().connect(
                [this, entry, handler = row.on_open] { OpenMenu(*entry, handler); }, false);
        // Binding the item lets one handler serve a whole group: choosing Largest1 calls
        // Smallest1Click with the Largest1 item, and choosing Small1 calls the same method with
        // Small1.
        if (row.on_choose)
            entry->signal_activate().connect(
                sigc::bind(sigc::mem_fun(*this, row.on_choose), entry));
    }
    // Has to follow the loop, because CharSetAutomatic is filled in by its own row's keep.
    FCharsetMark = CharSetAutomatic;
}
