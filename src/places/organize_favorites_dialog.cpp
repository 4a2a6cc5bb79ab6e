/*
 * Shows a folder of favorites as a tree and carries out the user's changes on it. Create, rename,
 * move and delete work on the path stored in the selected row, ask their questions through
 * replaceable callbacks and run inside change(), which shows an Error, rebuilds the tree and
 * selects the path the work returned. Import and export report their own outcome. The rows are a
 * snapshot of the disk, so whatever alters the folder has to be followed by Reload().
 */
#include "places/organize_favorites_dialog.h"

#include "places/shell_ui_helper.h"

#include "base/errors.h"
#include "base/small_file.h"
#include "base/user_message.h"
#include "places/add_favorite_dialog.h"
#include "places/bookmark_html.h"
#include "places/favorites_files.h"

#include <algorithm>
#include <glib.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/filechooserdialog.h>

namespace platform {
namespace {

// Bounds the recursion of fill(). The root is depth 0; folders found at depth 16 still get a row,
// but their contents are not listed.
constexpr int kDeepestFolder = 16;
// Bookmark files of many thousand links stay far below this.
constexpr std::size_t kLargestBookmarkFile = std::size_t{64} * 1024 * 1024;

} // namespace

// The callbacks get their real dialogs here, and none is called during construction, so a test can
// replace them before it runs a command.
OrganizeFavoritesDialog::OrganizeFavoritesDialog(Gtk::Window* parent, std::filesystem::path root)
    : Gtk::Dialog("Organize Favorites", true), root_(std::move(root)) {
    if (parent)
        set_transient_for(*parent);
    set_default_size(480, 420);
    AskText = [this](const std::string& prompt, const std::string& initial) {
        return AskForText(this, "Organize Favorites", prompt, initial);
    };
    AskFolder = [this] { return choose_folder(); };
    // The qualified name is needed: inside the class the plain name is the member itself, which
    // would then call itself without end.
    ChooseBookmarkFile = [this](bool import) { return platform::ChooseBookmarkFile(this, import); };
    Confirm = [](const std::string& question) { return AskQuestion(question); };

    store_ = Gtk::TreeStore::create(columns_);
    Tree.set_model(store_);
    Tree.append_column("Name", columns_.name);
    Tree.set_headers_visible(false);
    // Rows of one height, measured once: a view that measures each of 12,000 rows takes seconds to
    // show them.
    Tree.get_column(0)->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
    Tree.get_column(0)->set_expand(true);
    // GTK allows this mode only when the columns have fixed sizing, so it has to come after
    // set_sizing().
    Tree.set_fixed_height_mode(true);
    // A fixed column does not widen to fit its text, so long names end in an ellipsis.
    if (auto* text = dynamic_cast<Gtk::CellRendererText*>(Tree.get_column_cell_renderer(0)))
        text->property_ellipsize() = Pango::ELLIPSIZE_END;
    scroller_.add(Tree);
    scroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    scroller_.set_shadow_type(Gtk::SHADOW_IN);
    scroller_.set_hexpand(true);

    auto* buttons = Gtk::make_managed<Gtk::ButtonBox>(Gtk::ORIENTATION_VERTICAL);
    buttons->set_layout(Gtk::BUTTONBOX_START);
    buttons->set_spacing(6);
    // The `true` makes the underscore in a caption mark its shortcut letter. The buttons are
    // managed, so their container deletes them.
    auto add = [&](const char* caption, void (OrganizeFavoritesDialog::*handler)()) {
        auto* button = Gtk::make_managed<Gtk::Button>(caption, true);
        button->signal_clicked().connect(sigc::mem_fun(*this, handler));
        buttons->pack_start(*button);
    };
    add("Create _Folder", &OrganizeFavoritesDialog::CreateFolderClick);
    add("_Rename", &OrganizeFavoritesDialog::RenameClick);
    add("_Move to Folder...", &OrganizeFavoritesDialog::MoveClick);
    add("_Delete", &OrganizeFavoritesDialog::DeleteClick);
    add("_Import...", &OrganizeFavoritesDialog::ImportClick);
    add("_Export...", &OrganizeFavoritesDialog::ExportClick);

    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->set_border_width(12);
    row->pack_start(*buttons, Gtk::PACK_SHRINK);
    row->pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
    get_content_area()->pack_start(*row, Gtk::PACK_EXPAND_WIDGET);
    add_button("_Close", Gtk::RESPONSE_CLOSE);
    Reload();
    show_all_children();
}

// Adds the contents of `folder` below `parent`, or at the top level when it is null, and calls
// itself for the sub-folders. Since each row goes to the front, what is added last is shown first:
// folders A, B and favorites x, y are added as y, x, B, A and appear as A, B, x, y.
void OrganizeFavoritesDialog::fill(const std::filesystem::path& folder,
                                   const Gtk::TreeNodeChildren* parent, int depth) {
    FavoritesListing listing = ListFavorites(folder);
    // Rows are put in front, the last first: appending walks all the rows before it, which made a
    // folder of 12,000 favorites take 9 s.
    auto add_row = [&](const std::filesystem::path& path, bool is_folder) {
        auto row = parent ? *store_->prepend(*parent) : *store_->prepend();
        row[columns_.name] = FavoriteDisplayName(path);
        // Kept as a plain byte string, because a file name need not be valid UTF-8 and the
        // commands need its exact bytes to find the file again.
        row[columns_.path] = path.string();
        row[columns_.folder] = is_folder;
        return row;
    };
    std::for_each(listing.favorites.rbegin(), listing.favorites.rend(),
                  [&](const std::filesystem::path& item) { add_row(item, false); });
    std::for_each(listing.folders.rbegin(), listing.folders.rend(),
                  [&](const std::filesystem::path& sub) {
                      auto row = add_row(sub, true);
                      if (depth < kDeepestFolder)
                          fill(sub, &row.children(), depth + 1);
                  });
}

// Rebuilding closes the expanded folders and drops the selection; change() selects its result
// again afterwards. Iterators into the store from before the call must not be used after it.
void OrganizeFavoritesDialog::Reload() {
    // The view lets go of the rows while they are made, instead of following each one.
    Tree.unset_model();
    store_->clear();
    fill(root_, nullptr, 0);
    Tree.set_model(store_);
}

// The path is the one read at the last Reload(), so the item may have left the disk since. The
// cast only reaches the selection for reading.
std::optional<std::filesystem::path> OrganizeFavoritesDialog::Selected() const {
    auto row = const_cast<Gtk::TreeView&>(Tree).get_selection()->get_selected();
    if (!row)
        return std::nullopt;
    return std::filesystem::path(static_cast<std::string>((*row)[columns_.path]));
}

// Compares whole path strings, so `item` has to be spelled as fill() stored it; an equivalent path
// written differently is not found, and the selection then stays as it was.
bool OrganizeFavoritesDialog::Select(const std::filesystem::path& item) {
    bool found = false;
    store_->foreach_iter([&](const Gtk::TreeModel::iterator& row) {
        if (static_cast<std::string>((*row)[columns_.path]) != item.string())
            return false;
        // A row inside a collapsed folder cannot be selected, so its parents are opened first.
        Tree.expand_to_path(store_->get_path(row));
        Tree.get_selection()->select(row);
        found = true;
        // Returning true ends the walk over the store.
        return true;
    });
    return found;
}

// `work` returns the path to select afterwards, or none to leave nothing selected. Commands that
// the user cancels return the old path where the selection should survive the rebuild.
void OrganizeFavoritesDialog::change(
    const std::function<std::optional<std::filesystem::path>()>& work) {
    std::optional<std::filesystem::path> result;
    try {
        result = work();
    } catch (const Error& error) {
        ShowMessage(error.what());
    }
    // Done after an error too, since part of the work may already have reached the disk.
    Reload();
    if (result)
        Select(*result);
}

void OrganizeFavoritesDialog::CreateFolderClick() {
    std::filesystem::path parent = root_;
    if (auto item = Selected()) {
        std::error_code ignored;
        // symlink_status does not follow links, so a link to a folder counts as a favorite and the
        // new folder goes beside it. An item whose status cannot be read is treated the same way,
        // through its parent.
        parent = std::filesystem::is_directory(std::filesystem::symlink_status(*item, ignored))
                     ? *item
                     : item->parent_path();
    }
    change([&]() -> std::optional<std::filesystem::path> {
        auto name = AskText("Folder name:", "New Folder");
        if (!name)
            return std::nullopt;
        return CreateFavoritesFolder(parent, *name);
    });
}

void OrganizeFavoritesDialog::RenameClick() {
    auto item = Selected();
    if (!item)
        return;
    // Renaming changes the item's path, so the path to select is the one RenameFavorite returns
    // and not the old one.
    change([&]() -> std::optional<std::filesystem::path> {
        auto name = AskText("New name:", FavoriteDisplayName(*item));
        if (!name)
            return item;
        return RenameFavorite(*item, *name);
    });
}

void OrganizeFavoritesDialog::MoveClick() {
    auto item = Selected();
    if (!item)
        return;
    // As with a rename, the old path is good for selecting only when the user cancels.
    change([&]() -> std::optional<std::filesystem::path> {
        auto folder = AskFolder();
        if (!folder)
            return item;
        return MoveFavorite(*item, *folder);
    });
}

void OrganizeFavoritesDialog::DeleteClick() {
    auto item = Selected();
    if (!item)
        return;
    // The second question is asked only when the trash did not take the item, so nothing is
    // deleted for good without its own consent. A "no" to either question keeps both the item and
    // its selection.
    change([&]() -> std::optional<std::filesystem::path> {
        std::string name = FavoriteDisplayName(*item);
        if (!Confirm("Move \"" + name + "\" to the trash?"))
            return item;
        if (!TrashFavorite(*item)) {
            if (!Confirm("\"" + name + "\" cannot be moved to the trash. Delete it for good?"))
                return item;
            DeleteFavoritePermanently(*item);
        }
        return std::nullopt;
    });
}

// A cancelled choice ends without a message; a file that cannot be read leaves the favorites
// untouched.
void OrganizeFavoritesDialog::ImportClick() {
    auto file = ChooseBookmarkFile(true);
    if (!file)
        return;
    std::optional<std::string> html = ReadSmallFile(file->string(), kLargestBookmarkFile);
    if (!html) {
        ShowMessage("The bookmark file " + file->string() + " could not be read.");
        return;
    }
    BookmarkImport result = ImportBookmarks(*html, root_);
    // Comes before the summary, so the tree already shows the new favorites when the message
    // appears.
    Reload();
    ShowMessage(ImportSummary(result));
}

void OrganizeFavoritesDialog::ExportClick() {
    auto file = ChooseBookmarkFile(false);
    if (!file)
        return;
    BookmarkExport result = ExportBookmarks(root_);
    g_autoptr(GError) error = nullptr;
    // GLib writes a temporary file and renames it over the target, so a failed export does not
    // leave a half-written file in place of an older one.
    if (!g_file_set_contents(file->c_str(), result.html.data(),
                             static_cast<gssize>(result.html.size()), &error)) {
        ShowMessage(std::string("The favorites could not be exported: ") + error->message);
        return;
    }
    ShowMessage("Exported " + std::to_string(result.links) +
                (result.links == 1 ? " favorite" : " favorites") + " to " + file->string() + ".");
}

// The position of a caption in the list is also the index of its folder in `folders`, so both must
// be filled in the same order. The root is put in front as a target of its own.
std::optional<std::filesystem::path> OrganizeFavoritesDialog::choose_folder() {
    std::vector<std::filesystem::path> folders = FavoriteFolders(root_);
    folders.insert(folders.begin(), root_);
    Gtk::Dialog dialog("Move to Folder", true);
    dialog.set_transient_for(*this);
    Gtk::ComboBoxText list;
    for (const auto& folder : folders) {
        std::string caption = "Favorites";
        // The root relative to itself is ".", which is skipped and leaves "Favorites"; News/Local
        // below the root becomes "Favorites / News / Local".
        for (const auto& part : folder.lexically_relative(root_))
            if (part != ".")
                caption += " / " + part.string();
        list.append(caption);
    }
    list.set_active(0);
    dialog.get_content_area()->set_border_width(12);
    dialog.get_content_area()->pack_start(list);
    dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    dialog.add_button("_Move", Gtk::RESPONSE_OK);
    dialog.show_all_children();
    // Closing the window also gives a response other than OK, and the row number is -1 when
    // nothing is active.
    if (dialog.run() != Gtk::RESPONSE_OK || list.get_active_row_number() < 0)
        return std::nullopt;
    return folders[static_cast<std::size_t>(list.get_active_row_number())];
}

} // namespace platform
