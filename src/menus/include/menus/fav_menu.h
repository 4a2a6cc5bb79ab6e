#pragma once

#include "menus/shell_menu.h"

#include "places/shell_folder.h"

#include <memory>
#include <string>
#include <vector>

namespace Gtk {
class Window;
}
namespace platform {
class WebBrowser;
}

// How internet shortcut files are read.
enum class TResolveUrl { IntShCut, IniFile };

// The command items the favorites menu offers.
enum class TFavOptions { AddFavorites, OrganizeFavorites, ImportFavorites, ExportFavorites };

// A set of TFavOptions.
class TOptions {
public:
    TOptions() = default;
    TOptions(std::initializer_list<TFavOptions> options) {
        for (TFavOptions option : options)
            bits_ |= bit(option);
    }
    bool Contains(TFavOptions option) const { return bits_ & bit(option); }
    bool operator==(const TOptions&) const = default;

private:
    static unsigned bit(TFavOptions option) { return 1u << static_cast<unsigned>(option); }
    unsigned bits_ = 0;
};

// The captions of the command items.
struct TLocalization {
    std::string AddFavorites = "Add to Favorites";
    std::string OrganizeFavorites = "Organize Favorites";
    std::string ImportFavorites = "Import Favorites";
    std::string ExportFavorites = "Export Favorites";
};

// Hangs the user's Favorites folder into a main menu as one top-level menu: command items, then
// the folder's favorites; sub-folders become sub-menus enumerated when first opened; choosing a
// link reports its URL.
class TFavoritesMenu : public TShellMenu {
public:
    // The owner is the window the commands' dialogs belong to.
    explicit TFavoritesMenu(Gtk::Window* AOwner);
    ~TFavoritesMenu() override;

    platform::WebBrowser* Webbrowser = nullptr; // not owned
    TLocalization Localization;
    TOptions Options{TFavOptions::AddFavorites, TFavOptions::OrganizeFavorites};
    Gtk::MenuShell* MainMenu = nullptr; // not owned
    int Menupos = 1;
    int MaxWidth = 50;
    std::string Caption;
    TResolveUrl ResolveUrl = TResolveUrl::IntShCut;
    bool Channels = false;
    TOnUrlSelectedEvent OnURLSelected;

    void BuildMenu();
    void RefreshMenu() override;
    void EntryClick(TMenuItem* Sender) override;
    void AddFavoritesClick();
    void OrganizeFavoritesClick();
    void ImportFavoritesClick();
    void ExportFavoritesClick();

    // The entries of the items below the top item; an item's Tag is its index here.
    const std::vector<std::unique_ptr<TMenuEntry>>& Entries() const { return Entries_; }
    int NextTag() const { return NextTag_; }

private:
    void AddCommandItems();
    void FillFolderMenu(Gtk::MenuItem* parent, platform::LPCITEMIDLIST folder);
    void FreeEntries();

    Gtk::Window* owner_;
    int NextTag_ = 0;
    std::vector<std::unique_ptr<TMenuEntry>> Entries_;
    platform::ShellIdList FavoritesIdList;
    std::shared_ptr<platform::IShellFolder> Desktop;
    std::shared_ptr<platform::IShellFolder> CurrentFolder;
    std::string ChannelTypeName;
    std::string InternetShortcutTypeName;
};
