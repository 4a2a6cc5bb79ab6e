#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace Gtk {
class Window;
}

namespace platform {

// The shell's dialogs for favorites. Each belongs over the given window (the active one when
// none is given).
class ShellUIHelper {
public:
    explicit ShellUIHelper(Gtk::Window* parent = nullptr);

    // The Add Favorite dialog for the page; true when a favorite was filed.
    bool AddFavorite(const std::string& url, const std::string& title);
    // Imports (true) or exports (false) the Favorites folder as a bookmark file. With an empty
    // path the user chooses the file. The outcome is shown in a message.
    void ImportExportFavorites(bool import, const std::string& path);

private:
    Gtk::Window* parent_;
};

// The Organize Favorites dialog over the folder at `path`.
void DoOrganizeFavDlg(Gtk::Window* parent, const std::string& path);

// Asks for a bookmark file to import from or export to; nothing when the user cancels. A name to
// export to that has no extension gets ".html".
std::optional<std::filesystem::path> ChooseBookmarkFile(Gtk::Window* parent, bool import);

} // namespace platform
