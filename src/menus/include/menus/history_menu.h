#pragma once

#include "menus/shell_menu.h"

#include "places/shell_folder.h"

#include <memory>
#include <string>
#include <vector>

namespace Gtk {
class Window;
}

// Hangs the History folder into a main menu as one top-level menu: its groups in the shell's
// order, sub-menus enumerated when first opened; choosing a page reports its URL, and the whole
// menu is rebuilt afterwards. It is also rebuilt when it opens and the folder holds a group that
// its top level lacks.
class THistoryMenu : public TShellMenu {
public:
    explicit THistoryMenu(Gtk::Window* AOwner);
    ~THistoryMenu() override;

    Gtk::MenuShell* MainMenu = nullptr; // not owned
    int Menupos = 1;
    std::string Caption;
    TOnUrlSelectedEvent OnURLSelected;

    void BuildMenu();
    void RefreshMenu() override;
    void EntryClick(TMenuItem* Sender) override;
    // Fills the top level again first when the History folder holds a group that it lacks.
    void RootOpening() override;

    // The entries of the items below the top item; an item's Tag is its index here.
    const std::vector<std::unique_ptr<TMenuEntry>>& Entries() const { return Entries_; }
    int NextTag() const { return NextTag_; }

private:
    void FillHistoryRoot();
    void FillFolderMenu(Gtk::MenuItem* parent, int index);
    void FreeEntries();
    bool TopLevelLacksAGroup();

    int NextTag_ = 0;
    std::size_t TopLevelCount_ = 0; // the first entries are those of the top level
    std::vector<std::unique_ptr<TMenuEntry>> Entries_;
    platform::ShellIdList HistoryIdList;
    std::shared_ptr<platform::IShellFolder> Desktop;
    std::shared_ptr<platform::IShellFolder> CurrentFolder;
};
