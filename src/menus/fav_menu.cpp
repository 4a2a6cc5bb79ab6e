/*
 * Turns the Favorites folder into a menu and resolves a chosen link to its URL. The constructor
 * looks up the folder and the registered type names, BuildMenu makes the root item, and
 * FillFolderMenu lists one folder level at a time. EntryClick calls it again for a sub-folder the
 * first time that item arrives, so deeper levels cost nothing until then. Entries_ and NextTag_
 * tie items to shell ids: an item's tag must equal its entry's index, so both are reset together.
 */
#include "menus/fav_menu.h"

#include "menus/ie_utils.h"

#include "base/user_message.h"
#include "engine/web_browser.h"
#include "places/registry.h"
#include "places/shell_ui_helper.h"

#include <glib.h>

#include <algorithm>

using namespace ieutils;

namespace {

std::string type_name_from_registry(const char* key, const char* fallback) {
    auto opened = platform::RegistryKey::OpenReadOnly(platform::RegistryRoot::ClassesRoot, key);
    return opened ? opened->ReadString("") : fallback;
}

// Captions longer than `width` characters keep their first `width` characters and get "...".
std::string cut_caption(const std::string& caption, int width) {
    // A negative width counts as zero, since g_utf8_offset_to_pointer would step backwards from
    // the start of the string.
    auto limit = static_cast<glong>(std::max(width, 0));
    if (g_utf8_strlen(caption.c_str(), -1) <= limit)
        return caption;
    // The limit counts characters while substr takes bytes; this converts one to the other, so no
    // multi-byte character is split. With width 5, "Favorites" becomes "Favor...".
    const char* end = g_utf8_offset_to_pointer(caption.c_str(), limit);
    return caption.substr(0, static_cast<std::size_t>(end - caption.c_str())) + "...";
}

} // namespace

TFavoritesMenu::TFavoritesMenu(Gtk::Window* AOwner) : owner_(AOwner) {
    Desktop = platform::SHGetDesktopFolder();
    FavoritesIdList = platform::SHGetSpecialFolderLocation(platform::CSIDL_FAVORITES);
    // The folder's own name: the part after the last separator of its path.
    std::string path = ParsingNameOf(*Desktop, FavoritesIdList.get());
    // C:\Data\Favorites gives the caption Favorites; a path without a separator is used whole.
    auto separator = path.find_last_of("\\:/");
    Caption = separator == std::string::npos ? path : path.substr(separator + 1);
    ChannelTypeName = type_name_from_registry("ChannelShortcut", "Channel Shortcut");
    InternetShortcutTypeName = type_name_from_registry("InternetShortcut", "Internet Shortcut");
}

TFavoritesMenu::~TFavoritesMenu() {
    FreeEntries();
}

void TFavoritesMenu::BuildMenu() {
    NextTag_ = 0;
    Entries_.clear();
    MakeRootItem(MainMenu, Menupos, Caption);
    AddCommandItems();
    FillFolderMenu(RootItem(), FavoritesIdList.get());
}

void TFavoritesMenu::AddCommandItems() {
    if (Options.Contains(TFavOptions::AddFavorites))
        AddCommandItem(Localization.AddFavorites,
                       sigc::mem_fun(*this, &TFavoritesMenu::AddFavoritesClick));
    if (Options.Contains(TFavOptions::OrganizeFavorites))
        AddCommandItem(Localization.OrganizeFavorites,
                       sigc::mem_fun(*this, &TFavoritesMenu::OrganizeFavoritesClick));
    // The test looks at what has been added so far, so the root item must be empty when this
    // method starts. With neither option above set, no separator heads the menu.
    if (!SubItems(RootItem()).empty())
        AddSeparator(RootItem());
    if (IsIE5OrLater()) {
        if (Options.Contains(TFavOptions::ImportFavorites))
            AddCommandItem(Localization.ImportFavorites,
                           sigc::mem_fun(*this, &TFavoritesMenu::ImportFavoritesClick));
        if (Options.Contains(TFavOptions::ExportFavorites))
            AddCommandItem(Localization.ExportFavorites,
                           sigc::mem_fun(*this, &TFavoritesMenu::ExportFavoritesClick));
        if (Options.Contains(TFavOptions::ImportFavorites) ||
            Options.Contains(TFavOptions::ExportFavorites))
            AddSeparator(RootItem());
    }
}

void TFavoritesMenu::FillFolderMenu(Gtk::MenuItem* parent, platform::LPCITEMIDLIST folder) {
    std::vector<std::unique_ptr<TMenuEntry>> found;
    CurrentFolder = Desktop->BindToObject(folder);
    // A folder that cannot be bound leaves this null; found then stays empty and the early return
    // comes before CurrentFolder is dereferenced.
    std::unique_ptr<platform::IEnumIDList> children =
        CurrentFolder
            ? CurrentFolder->EnumObjects(platform::SHCONTF_FOLDERS | platform::SHCONTF_NONFOLDERS)
            : nullptr;
    if (children) {
        while (ShellIdList child{children->Next()}) {
            ShellIdList absolute = ConcatIdLists(folder, child.get());
            // Channel shortcuts are dropped unless Channels is set. When kept, IsMenuFolder makes
            // them plain entries even if the shell calls them folders, so a click resolves their
            // URL.
            if (!Channels && HasTypeName(ChannelTypeName, absolute.get()))
                continue;
            auto entry = std::make_unique<TMenuEntry>();
            entry->RelativeId = CopyIdList(child.get());
            entry->IsFolder =
                IsMenuFolder(ChannelTypeName, *CurrentFolder, child.get(), absolute.get());
            entry->AbsoluteId = std::move(absolute);
            found.push_back(std::move(entry));
        }
    }
    if (found.empty()) {
        AddEmptyItem(parent);
        return;
    }
    SortEntries(*CurrentFolder, found);
    for (auto& entry : found) {
        // The item is filled from the entry before the entry is moved away. With 3 entries stored,
        // the next one lands at index 3 with tag 3, and NextTag_ becomes 4.
        PendingItem item{
            NextTag_, cut_caption(DisplayNameOf(*CurrentFolder, entry->RelativeId.get()), MaxWidth),
            SmallIconIndex(entry->AbsoluteId.get()), entry->IsFolder, ""};
        Entries_.push_back(std::move(entry));
        AddEntryItem(parent, std::move(item));
        ++NextTag_;
    }
}

void TFavoritesMenu::EntryClick(TMenuItem* Sender) {
    if (Sender->Tag < 0 || Sender->Tag >= static_cast<int>(Entries_.size()))
        return;
    // This refers to the heap object, not the vector slot, so it stays valid while FillFolderMenu
    // appends to Entries_.
    TMenuEntry& entry = *Entries_[static_cast<std::size_t>(Sender->Tag)];
    if (entry.IsFolder) {
        if (!entry.Filled) {
            FillFolderMenu(Sender, entry.AbsoluteId.get());
            // Set even when the folder was empty, so the placeholder item is not added again on
            // the next opening.
            entry.Filled = true;
        }
        return;
    }
    // StripLastItemId edits in place, so it gets a copy. The parent is needed because RelativeId
    // has meaning only to the folder that directly holds the item.
    ShellIdList parent_list = CopyIdList(entry.AbsoluteId.get());
    StripLastItemId(parent_list.get());
    std::shared_ptr<platform::IShellFolder> parent = Desktop->BindToObject(parent_list.get());
    platform::SHFILEINFO info;
    platform::SHGetFileInfo(entry.AbsoluteId.get(), 0, info,
                            platform::SHGFI_TYPENAME | platform::SHGFI_PIDL);
    std::string url;
    if (parent) {
        if (info.szTypeName == ChannelTypeName)
            url = UrlFromChannelShortcut(*parent, entry.RelativeId.get());
        else if (info.szTypeName == InternetShortcutTypeName)
            url = ResolveUrl == TResolveUrl::IntShCut
                      ? UrlFromShortcutObject(ParsingNameOf(*parent, entry.RelativeId.get()))
                      : UrlFromIniFile(ParsingNameOf(*parent, entry.RelativeId.get()));
        else
            url = LinkTargetPath(ParsingNameOf(*parent, entry.RelativeId.get()));
    }
    // A handler replaces navigation; Webbrowser is used only when none is set.
    if (OnURLSelected)
        OnURLSelected(Sender, url);
    else if (Webbrowser)
        Webbrowser->Navigate(url);
}

void TFavoritesMenu::AddFavoritesClick() {
    if (!Webbrowser) {
        platform::ShowMessage("No Webbrowser connected to Favorites-menu.");
        return;
    }
    std::string title = Webbrowser->LocationName();
    std::string url = Webbrowser->LocationURL();
    if (url.empty()) {
        platform::ShowMessage("No URL selected.");
        return;
    }
    platform::ShellUIHelper(owner_).AddFavorite(url, title);
    RefreshAfterClick();
}

void TFavoritesMenu::OrganizeFavoritesClick() {
    if (auto path = platform::SHGetPathFromIDList(FavoritesIdList.get()))
        platform::DoOrganizeFavDlg(owner_, *path);
    RefreshAfterClick();
}

void TFavoritesMenu::ImportFavoritesClick() {
    platform::ShellUIHelper(owner_).ImportExportFavorites(true, "");
    RefreshAfterClick();
}

void TFavoritesMenu::ExportFavoritesClick() {
    platform::ShellUIHelper(owner_).ImportExportFavorites(false, "");
    RefreshAfterClick();
}

void TFavoritesMenu::RefreshMenu() {
    if (!RootItem())
        return;
    // Clearing the entries restarts tags at 0, and the root must be emptied before AddCommandItems
    // tests it for a separator.
    FreeEntries();
    ClearRootItem();
    AddCommandItems();
    FillFolderMenu(RootItem(), FavoritesIdList.get());
}

void TFavoritesMenu::FreeEntries() {
    Entries_.clear();
    NextTag_ = 0;
}
