#pragma once

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// "Add Favorite": the page's name (its title to start with), the folder to file it in and a way to
// make a new folder. The favorite is written as an internet shortcut.
class AddFavoriteDialog : public Gtk::Dialog {
public:
    AddFavoriteDialog(Gtk::Window* parent, std::string url, const std::string& title,
                      std::filesystem::path root);

    // Runs until the favorite is filed (true) or the user cancels (false).
    bool RunModal();
    // Files the favorite under the chosen name in the chosen folder; a favorite of that name is
    // replaced only when the user agrees. False when nothing was written.
    bool Save();
    // Makes a folder in the chosen one and chooses it.
    void CreateFolder(const std::string& name);
    void SelectFolder(const std::filesystem::path& folder);
    std::filesystem::path SelectedFolder() const;

    Gtk::Entry NameEntry;
    // Asks whether to replace the favorite of that name; tests answer for the user.
    std::function<bool(const std::string& name)> ConfirmReplace;

private:
    void fill_folders(const std::filesystem::path& selected);
    void new_folder_click();

    std::string url_;
    std::filesystem::path root_;
    std::vector<std::filesystem::path> folders_;
    Gtk::ComboBoxText folder_list_;
    Gtk::Button new_folder_;
};

// Asks for a line of text; none when the user cancels.
std::optional<std::string> AskForText(Gtk::Window* parent, const std::string& title,
                                      const std::string& prompt, const std::string& initial);

} // namespace platform
