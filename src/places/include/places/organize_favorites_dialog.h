#pragma once

#include <gtkmm/dialog.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// "Organize Favorites": the Favorites folder as a tree, with new folder, rename, move to folder,
// delete (to the desktop's trash where there is one), and import and export of bookmark files.
class OrganizeFavoritesDialog : public Gtk::Dialog {
public:
    OrganizeFavoritesDialog(Gtk::Window* parent, std::filesystem::path root);

    // Reads the folder again.
    void Reload();
    std::optional<std::filesystem::path> Selected() const;
    bool Select(const std::filesystem::path& item);

    // The commands. A new folder goes into the selected folder, or beside the selected favorite.
    void CreateFolderClick();
    void RenameClick();
    void MoveClick();
    void DeleteClick();
    // Imports a bookmark file chosen by the user into the Favorites folder and tells what was
    // added and what was skipped; exports the folder into a bookmark file.
    void ImportClick();
    void ExportClick();

    // The questions the commands ask; tests answer for the user.
    std::function<std::optional<std::string>(const std::string& prompt, const std::string& initial)>
        AskText;
    std::function<std::optional<std::filesystem::path>()> AskFolder;
    std::function<bool(const std::string& question)> Confirm;
    // The bookmark file to import from (true) or export to; none when the user cancels.
    std::function<std::optional<std::filesystem::path>(bool import)> ChooseBookmarkFile;

    Gtk::TreeView Tree;

private:
    struct Columns : Gtk::TreeModelColumnRecord {
        Gtk::TreeModelColumn<Glib::ustring> name;
        Gtk::TreeModelColumn<std::string> path;
        Gtk::TreeModelColumn<bool> folder;
        Columns() {
            add(name);
            add(path);
            add(folder);
        }
    };
    void fill(const std::filesystem::path& folder, const Gtk::TreeNodeChildren* parent, int depth);
    std::optional<std::filesystem::path> choose_folder();
    // Runs a change; its error is shown and the tree is read again.
    void change(const std::function<std::optional<std::filesystem::path>()>& work);

    std::filesystem::path root_;
    Columns columns_;
    Glib::RefPtr<Gtk::TreeStore> store_;
    Gtk::ScrolledWindow scroller_;
};

} // namespace platform
