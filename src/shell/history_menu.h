#pragma once

#include "shell_menu.h"

#include "platform/shell_folder.h"

#include <memory>
#include <string>
#include <vector>

namespace Gtk {
class Window;
}

// Hangs the History folder into a main menu as one top-level menu: its groups in the shell's
// order, sub-menus enumerated when first opened; choosing a page reports its URL, and the whole
// menu is rebuilt afterwards.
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

    // The entries of the items below the top item; an item's Tag is its index here.
    const std::vector<std::unique_ptr<TMenuEntry>>& Entries() const { return Entries_; }
    int NextTag() const { return NextTag_; }

private:
    void FillHistoryRoot();
    void FillFolderMenu(Gtk::MenuItem* parent, int index);
    void FreeEntries();

    int NextTag_ = 0;
    std::vector<std::unique_ptr<TMenuEntry>> Entries_;
    platform::ShellIdList HistoryIdList;
    std::shared_ptr<platform::IShellFolder> Desktop;
    std::shared_ptr<platform::IShellFolder> CurrentFolder;
};
