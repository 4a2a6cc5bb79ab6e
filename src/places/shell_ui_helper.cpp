/*
 * Runs the favorites dialogs and carries bookmark files between the disk and the Favorites folder,
 * telling the user the outcome in a message. Import and export begin alike: the file comes from
 * the caller or from ChooseBookmarkFile, and a cancel there ends the command without a message. In
 * both directions the whole text of the file is held in memory. The dialogs block the caller until
 * they are answered.
 */
#include "places/shell_ui_helper.h"

#include "base/active_window.h"
#include "base/chooser_asks.h"
#include "base/small_file.h"
#include "base/user_message.h"
#include "places/add_favorite_dialog.h"
#include "places/bookmark_html.h"
#include "places/organize_favorites_dialog.h"
#include "places/shell_folder.h"

#include <gtkmm/filechooserdialog.h>

#include <memory>
#include <optional>

namespace platform {
namespace {

// Bookmark files of many thousand links stay far below this.
constexpr std::size_t kLargestBookmarkFile = std::size_t{64} * 1024 * 1024;

// Exactly 1 takes the singular, so 0 gives "0 favorites".
std::string count_of(int count, const std::string& one, const std::string& many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::unique_ptr<Gtk::FileChooserDialog> bookmark_file_chooser(Gtk::Window* parent, bool import) {
    auto chooser = std::make_unique<Gtk::FileChooserDialog>(
        import ? "Import Favorites" : "Export Favorites",
        import ? Gtk::FILE_CHOOSER_ACTION_OPEN : Gtk::FILE_CHOOSER_ACTION_SAVE);
    if (parent)
        chooser->set_transient_for(*parent);
    chooser->add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    chooser->add_button(import ? "_Import" : "_Export", Gtk::RESPONSE_OK);
    // GTK applies this only when saving, and to the name as picked; ChooseBookmarkFile itself
    // looks for a file under the name it extends.
    chooser->set_do_overwrite_confirmation(true);
    auto html = Gtk::FileFilter::create();
    html->set_name("Bookmark files (*.htm, *.html)");
    html->add_pattern("*.htm");
    html->add_pattern("*.html");
    chooser->add_filter(html);
    auto all = Gtk::FileFilter::create();
    all->set_name("All files");
    all->add_pattern("*");
    chooser->add_filter(all);
    return chooser;
}

} // namespace

// The active window is looked up once, here, and kept as a plain pointer, so the window must
// outlive the helper.
ShellUIHelper::ShellUIHelper(Gtk::Window* parent) : parent_(parent ? parent : ActiveWindow()) {}

bool ShellUIHelper::AddFavorite(const std::string& url, const std::string& title) {
    AddFavoriteDialog dialog(parent_, url, title, FavoritesDirectory());
    return dialog.RunModal();
}

void ShellUIHelper::ImportExportFavorites(bool import, const std::string& path) {
    std::string file = path;
    if (file.empty())
        if (auto chosen = ChooseBookmarkFile(parent_, import))
            file = chosen->string();
    if (file.empty())
        return;
    if (import) {
        std::optional<std::string> html = ReadSmallFile(file, kLargestBookmarkFile);
        if (!html) {
            ShowMessage("The bookmark file " + file + " could not be read.");
            return;
        }
        // A favorite whose name is taken gets a number, so importing the same file twice adds
        // "News (2)" beside "News" and replaces nothing.
        BookmarkImport result = ImportBookmarks(*html, FavoritesDirectory());
        std::string message = "Imported " + count_of(result.added, "favorite", "favorites") + ".";
        if (result.skipped)
            message += " Skipped " + count_of(result.skipped, "entry", "entries") +
                       " without a usable address.";
        ShowMessage(message);
        return;
    }
    BookmarkExport result = ExportBookmarks(FavoritesDirectory());
    // GLib writes a temporary file and renames it over the target, so a failed export leaves an
    // existing file as it was. It sets the error whenever it returns false, which is why the
    // message can be read without a check.
    g_autoptr(GError) error = nullptr;
    if (!g_file_set_contents(file.c_str(), result.html.data(),
                             static_cast<gssize>(result.html.size()), &error)) {
        ShowMessage(std::string("The favorites could not be exported: ") + error->message);
        return;
    }
    ShowMessage("Exported " + count_of(result.links, "favorite", "favorites") + " to " + file +
                ".");
}

void DoOrganizeFavDlg(Gtk::Window* parent, const std::string& path) {
    OrganizeFavoritesDialog dialog(parent ? parent : ActiveWindow(), path);
    // The response is not needed: the dialog's commands change the folder while it is open, so
    // closing it leaves nothing to apply.
    dialog.run();
}

std::optional<std::filesystem::path> ChooseBookmarkFile(Gtk::Window* parent, bool import) {
    if (import) {
        auto chooser = bookmark_file_chooser(parent, import);
        if (chooser->run() != Gtk::RESPONSE_OK)
            return std::nullopt;
        return std::filesystem::path(chooser->get_filename());
    }
    // The suggestion has no extension: GTK selects a name only up to its extension, so a whole
    // name typed over it ("exported.html") would get a second one.
    std::string folder;
    std::string name = "bookmarks";
    ChooserAsks asks;
    for (;;) {
        Gtk::FileChooserDialog& chooser = asks.add(bookmark_file_chooser(parent, import));
        if (!folder.empty())
            chooser.set_current_folder(folder);
        chooser.set_current_name(name);
        if (ChooserAsks::run(chooser) != Gtk::RESPONSE_OK)
            return std::nullopt;
        std::filesystem::path picked = chooser.get_filename();
        // What counts is the extension std::filesystem sees: "links.txt" is returned as picked,
        // while "links" becomes "links.html" and ".links" becomes ".links.html".
        if (picked.has_extension())
            return picked;
        std::filesystem::path named = picked;
        named += ".html";
        if (!g_file_test(named.c_str(), G_FILE_TEST_EXISTS))
            return named;
        // A file of the name with its extension exists: the chooser asks again under that name,
        // so that replacing it is the user's choice.
        folder = named.parent_path().string();
        // This name has an extension, so accepting it unchanged ends the next round above, after
        // the chooser's own question about overwriting.
        name = named.filename().string();
    }
}

} // namespace platform
