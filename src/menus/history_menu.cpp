/*
 * Shows the History folder as a menu that fills itself level by level and reports the URL of a
 * chosen page. BuildMenu fetches the shell folders and FillHistoryRoot lists the top level;
 * EntryClick has FillFolderMenu add a group's children on its first opening. All levels share
 * Entries_, with the top level at the front and later levels appended, and an item's tag is its
 * index there. RootOpening compares that front part with the folder and refills the menu when
 * something new has appeared.
 */
#include "menus/history_menu.h"

#include "menus/ie_utils.h"

#include "places/item_id_list.h"
#include "places/registry.h"

#include <algorithm>

using namespace ieutils;

namespace {

// The top-level fill and the check in TopLevelLacksAGroup must use the same flags. If the check
// saw hidden items that the fill left out, the menu would be rebuilt at every opening.
constexpr unsigned kEverything =
    platform::SHCONTF_FOLDERS | platform::SHCONTF_NONFOLDERS | platform::SHCONTF_INCLUDEHIDDEN;

} // namespace

THistoryMenu::THistoryMenu(Gtk::Window*) {
    auto key = platform::RegistryKey::OpenReadOnly(platform::RegistryRoot::ClassesRoot,
                                                   "CLSID\\{FF393560-C2A7-11CF-BFF4-444553540000}");
    Caption = key ? key->ReadString("") : "";
}

THistoryMenu::~THistoryMenu() {
    FreeEntries();
}

void THistoryMenu::BuildMenu() {
    // Desktop and HistoryIdList are set only here, so the methods that enumerate the folder depend
    // on BuildMenu having run.
    Desktop = platform::SHGetDesktopFolder();
    HistoryIdList = platform::SHGetSpecialFolderLocation(platform::CSIDL_HISTORY);
    MakeRootItem(MainMenu, Menupos, Caption);
    FillHistoryRoot();
}

void THistoryMenu::FillHistoryRoot() {
    Entries_.clear();
    NextTag_ = 0;
    TopLevelCount_ = 0;
    std::shared_ptr<platform::IShellFolder> history = Desktop->BindToObject(HistoryIdList.get());
    std::unique_ptr<platform::IEnumIDList> children =
        history ? history->EnumObjects(kEverything) : nullptr;
    if (!children)
        return;
    while (ShellIdList child{children->Next()}) {
        auto entry = std::make_unique<TMenuEntry>();
        entry->RelativeId = CopyIdList(child.get());
        entry->AbsoluteId = ConcatIdLists(HistoryIdList.get(), child.get());
        // The top level keeps the enumeration order; SortEntries is applied only to the levels
        // below.
        entry->IsFolder = IsFolderItem(*history, child.get());
        // A page at the top level reports its URL like the pages below.
        PendingItem item{NextTag_++, DisplayNameOf(*history, child.get()),
                         SmallIconIndex(entry->AbsoluteId.get()), entry->IsFolder,
                         entry->IsFolder ? "" : UrlFromInfoTip(*history, child.get())};
        Entries_.push_back(std::move(entry));
        AddEntryItem(RootItem(), std::move(item));
    }
    // Taken before any group is opened, so it marks where the top level ends. With 4 groups it
    // stays 4 while the pages of opened groups are stored from index 4 on.
    TopLevelCount_ = Entries_.size();
}

// Looks for one enumerated child whose id matches no top-level entry. The comparison runs one way:
// a new group gives true, while a group that has vanished from the folder does not. A failed
// enumeration gives false and leaves the menu as it is.
bool THistoryMenu::TopLevelLacksAGroup() {
    std::shared_ptr<platform::IShellFolder> history = Desktop->BindToObject(HistoryIdList.get());
    std::unique_ptr<platform::IEnumIDList> children =
        history ? history->EnumObjects(kEverything) : nullptr;
    if (!children)
        return false;
    std::size_t top = std::min(TopLevelCount_, Entries_.size());
    while (ShellIdList child{children->Next()}) {
        auto id = platform::IdListItems(child.get());
        bool shown = std::any_of(Entries_.begin(), Entries_.begin() + static_cast<long>(top),
                                 [&](const std::unique_ptr<TMenuEntry>& entry) {
                                     return platform::IdListItems(entry->RelativeId.get()) == id;
                                 });
        if (!shown)
            return true;
    }
    return false;
}

// RootItem() is tested first because Desktop is still null before BuildMenu, and the check would
// dereference it.
void THistoryMenu::RootOpening() {
    // The top level is filled when the menu is built and after each choice. Visits in a group it
    // lacks (the first ones of a fresh profile, the first of a new day) would stay out of sight
    // until then, so it is filled again first.
    if (RootItem() && TopLevelLacksAGroup())
        RefreshMenu();
}

void THistoryMenu::FillFolderMenu(Gtk::MenuItem* parent, int index) {
    std::vector<std::unique_ptr<TMenuEntry>> found;
    // The list belongs to the entry's heap object, so this pointer survives the growth of Entries_
    // below.
    platform::LPCITEMIDLIST folder = Entries_[static_cast<std::size_t>(index)]->AbsoluteId.get();
    CurrentFolder = Desktop->BindToObject(folder);
    std::unique_ptr<platform::IEnumIDList> children =
        CurrentFolder ? CurrentFolder->EnumObjects(kEverything) : nullptr;
    if (children) {
        while (ShellIdList child{children->Next()}) {
            auto entry = std::make_unique<TMenuEntry>();
            entry->RelativeId = CopyIdList(child.get());
            entry->AbsoluteId = ConcatIdLists(folder, child.get());
            entry->IsFolder = IsFolderItem(*CurrentFolder, child.get());
            found.push_back(std::move(entry));
        }
    }
    if (found.empty()) {
        AddEmptyItem(parent);
        return;
    }
    SortEntries(*CurrentFolder, found);
    for (auto& entry : found) {
        PendingItem item{NextTag_, DisplayNameOf(*CurrentFolder, entry->RelativeId.get()),
                         SmallIconIndex(entry->AbsoluteId.get()), entry->IsFolder,
                         entry->IsFolder ? ""
                                         : UrlFromInfoTip(*CurrentFolder, entry->RelativeId.get())};
        Entries_.push_back(std::move(entry));
        AddEntryItem(parent, std::move(item));
        ++NextTag_;
    }
}

void THistoryMenu::EntryClick(TMenuItem* Sender) {
    if (Sender->Tag < 0 || Sender->Tag >= static_cast<int>(Entries_.size()))
        return;
    TMenuEntry& entry = *Entries_[static_cast<std::size_t>(Sender->Tag)];
    if (entry.IsFolder) {
        if (!entry.Filled) {
            FillFolderMenu(Sender, Sender->Tag);
            // An empty group is marked too, which keeps its placeholder from being added twice.
            entry.Filled = true;
        }
        return;
    }
    if (OnURLSelected)
        OnURLSelected(Sender, Sender->Hint());
    // This comes last because a refresh discards the entries and clears the root item, while the
    // handler above still needs Sender.
    RefreshAfterClick();
}

void THistoryMenu::RefreshMenu() {
    if (!RootItem())
        return;
    FreeEntries();
    ClearRootItem();
    FillHistoryRoot();
}

void THistoryMenu::FreeEntries() {
    Entries_.clear();
    NextTag_ = 0;
    TopLevelCount_ = 0;
}
