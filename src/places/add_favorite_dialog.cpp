/*
 * Shows a modal dialog that saves an address as a .url file in a chosen folder below the favorites
 * root. The folder paths and the rows of the drop-down are filled together and matched by index,
 * so they have to change together. RunModal repeats the dialog until Save succeeds or the user
 * gives up, and a failure is shown as a message with the dialog's input kept. AskForText is a
 * separate small prompt, used here to name a new folder.
 */
#include "places/add_favorite_dialog.h"

#include "base/errors.h"
#include "base/user_message.h"
#include "places/favorites_files.h"

#include <gtkmm/grid.h>
#include <gtkmm/label.h>

namespace platform {
namespace {

std::string folder_caption(const std::filesystem::path& root, const std::filesystem::path& folder) {
    std::string caption = "Favorites";
    // The root relative to itself is ".", which is skipped, so its caption is plain "Favorites".
    for (const auto& part : folder.lexically_relative(root))
        if (part != ".")
            caption += " / " + FavoriteDisplayName(root / part);
    return caption;
}

} // namespace

AddFavoriteDialog::AddFavoriteDialog(Gtk::Window* parent, std::string url, const std::string& title,
                                     std::filesystem::path root)
    : Gtk::Dialog("Add Favorite", true), url_(std::move(url)), root_(std::move(root)),
      new_folder_("_New Folder...", true) {
    if (parent)
        set_transient_for(*parent);
    set_resizable(false);
    // Save asks through this callable, so the question can be replaced without touching Save.
    ConfirmReplace = [](const std::string& name) {
        return AskQuestion("A favorite named \"" + name + "\" already exists. Replace it?");
    };
    auto* grid = Gtk::make_managed<Gtk::Grid>();
    grid->set_row_spacing(6);
    grid->set_column_spacing(6);
    grid->set_border_width(12);
    auto* name_label = Gtk::make_managed<Gtk::Label>("_Name:", true);
    name_label->set_mnemonic_widget(NameEntry);
    name_label->set_xalign(0);
    auto* folder_label = Gtk::make_managed<Gtk::Label>("_Create in:", true);
    folder_label->set_mnemonic_widget(folder_list_);
    folder_label->set_xalign(0);
    // The member is read because the url parameter has already been moved from.
    NameEntry.set_text(title.empty() ? url_ : title);
    // Enter in the name field triggers the default response, which is set to OK below.
    NameEntry.set_activates_default(true);
    NameEntry.set_width_chars(40);
    grid->attach(*name_label, 0, 0);
    grid->attach(NameEntry, 1, 0, 2);
    grid->attach(*folder_label, 0, 1);
    grid->attach(folder_list_, 1, 1);
    grid->attach(new_folder_, 2, 1);
    folder_list_.set_hexpand(true);
    get_content_area()->pack_start(*grid);
    add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    add_button("_OK", Gtk::RESPONSE_OK);
    set_default_response(Gtk::RESPONSE_OK);
    new_folder_.signal_clicked().connect(
        sigc::mem_fun(*this, &AddFavoriteDialog::new_folder_click));
    fill_folders(root_);
    show_all_children();
}

void AddFavoriteDialog::fill_folders(const std::filesystem::path& selected) {
    folders_ = FavoriteFolders(root_);
    // The root goes first, so row 0 is the root; SelectFolder relies on this when it falls back.
    // Rows are then appended in the order of the paths.
    folders_.insert(folders_.begin(), root_);
    folder_list_.remove_all();
    for (const auto& folder : folders_)
        folder_list_.append(folder_caption(root_, folder));
    SelectFolder(selected);
}

// Paths are compared as written, without looking at the disk. A folder that is not in the list
// selects the root.
void AddFavoriteDialog::SelectFolder(const std::filesystem::path& folder) {
    for (std::size_t i = 0; i < folders_.size(); ++i)
        if (folders_[i] == folder) {
            folder_list_.set_active(static_cast<int>(i));
            return;
        }
    folder_list_.set_active(0);
}

std::filesystem::path AddFavoriteDialog::SelectedFolder() const {
    // The row number is -1 when nothing is selected; the root is used then.
    int index = folder_list_.get_active_row_number();
    return index >= 0 && index < static_cast<int>(folders_.size())
               ? folders_[static_cast<std::size_t>(index)]
               : root_;
}

// The new folder is made inside the selected one. The list is then read again, so the new folder
// gets a row, and that row is selected. Errors pass to the caller.
void AddFavoriteDialog::CreateFolder(const std::string& name) {
    fill_folders(CreateFavoritesFolder(SelectedFolder(), name));
}

void AddFavoriteDialog::new_folder_click() {
    // A cancelled or empty prompt gives no name and changes nothing. An Error is caught here so
    // that it does not leave the signal handler, and the dialog stays usable.
    if (auto name = AskForText(this, "New Folder", "Folder name:", "New Folder")) {
        try {
            CreateFolder(*name);
        } catch (const Error& error) {
            ShowMessage(error.what());
        }
    }
}

// The first write may not replace a file, so the attempt itself reveals a name already taken,
// without a separate check beforehand. Only after the user agrees is it repeated with replacing
// allowed. Returns false when the user declines; write errors are thrown.
bool AddFavoriteDialog::Save() {
    std::string name = FavoriteFileName(NameEntry.get_text());
    std::filesystem::path file = SelectedFolder() / (name + ".url");
    if (WriteInternetShortcut(file, url_, false) == WriteResult::Written)
        return true;
    if (!ConfirmReplace(name))
        return false;
    WriteInternetShortcut(file, url_, true);
    return true;
}

bool AddFavoriteDialog::RunModal() {
    // Any response but OK, closing the window included, ends the loop with false. After a declined
    // replacement or an Error the dialog runs again, so the user can change the name or folder.
    while (run() == Gtk::RESPONSE_OK) {
        try {
            if (Save())
                return true;
        } catch (const Error& error) {
            ShowMessage(error.what());
        }
    }
    return false;
}

std::optional<std::string> AskForText(Gtk::Window* parent, const std::string& title,
                                      const std::string& prompt, const std::string& initial) {
    Gtk::Dialog dialog(title, true);
    if (parent)
        dialog.set_transient_for(*parent);
    auto* box = dialog.get_content_area();
    box->set_spacing(6);
    box->set_border_width(12);
    Gtk::Label label(prompt);
    label.set_xalign(0);
    Gtk::Entry entry;
    entry.set_text(initial);
    entry.set_activates_default(true);
    box->pack_start(label);
    box->pack_start(entry);
    dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    dialog.add_button("_OK", Gtk::RESPONSE_OK);
    dialog.set_default_response(Gtk::RESPONSE_OK);
    dialog.show_all_children();
    // Empty text counts as cancelling, so a caller that gets a value can rely on at least one
    // character, though it may be a blank.
    if (dialog.run() != Gtk::RESPONSE_OK || entry.get_text().empty())
        return std::nullopt;
    return std::string(entry.get_text());
}

} // namespace platform
