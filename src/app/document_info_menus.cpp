/*
 * Gives the document views their context menus and carries out what the items ask: open, copy or
 * save an address, or copy or save a whole view as text. WireDocumentInfoMenus connects the
 * handlers; the menu for a list is built anew at each request from the line at the cursor. Copying
 * and saving a view both take their text from DocumentInfoViewText, which reads the stored source,
 * lines, lists and tree instead of asking the page again. A page number selects the view
 * throughout, so the numbering has to agree everywhere it is used.
 */
#include "app/document_views.h"
#include "app/list_lines.h"
#include "app/main_window.h"

#include <glibmm/fileutils.h>
#include <gtkmm/clipboard.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

namespace {

// The views in the order of their pages, by the names `zelvane --dump` knows them by.
constexpr std::array<std::string_view, 7> kViewNames = {"source", "text",   "links",  "frames",
                                                        "images", "fields", "objects"};
// The values index kViewNames, so both must keep the same order: kSource is 0 and names "source",
// kObjects is 6 and names "objects".
enum Page { kSource, kText, kLinks, kFrames, kImages, kFields, kObjects };

// Every line of a list, whatever its filter hides.
std::vector<std::string> store_lines(const Glib::RefPtr<Gtk::ListStore>& store) {
    std::vector<std::string> lines;
    if (!store)
        return lines;
    for (const Gtk::TreeRow& row : store->children()) {
        Glib::ustring line;
        row.get_value(0, line);
        lines.push_back(line);
    }
    return lines;
}

// The tree's text column depth first, two spaces more for each level below a form.
void add_tree_lines(const Gtk::TreeNodeChildren& nodes, std::size_t depth,
                    std::vector<std::string>& lines) {
    for (const Gtk::TreeRow& node : nodes) {
        Glib::ustring text;
        // The tree keeps its text in column 1, while the lists keep theirs in column 0.
        node.get_value(1, text);
        lines.push_back(std::string(depth * 2, ' ') + text.raw());
        add_tree_lines(node.children(), depth + 1, lines);
    }
}

// The name a picture is saved under: the last part of its address, with the extension of its
// cached copy, which is named by the type the server gave.
std::string picture_file_name(const PictureLines& picture) {
    std::string name = "picture";
    if (GUri* uri = g_uri_parse(picture.address.c_str(), G_URI_FLAGS_NONE, nullptr)) {
        // Copied, because the path belongs to the URI that the next line releases.
        std::string path = g_uri_get_path(uri);
        g_uri_unref(uri);
        auto slash = path.rfind('/');
        std::string last = path.substr(slash == std::string::npos ? 0 : slash + 1);
        // Gives null for an invalid escape or one that stands for a slash; the empty stem then
        // leaves the default name.
        g_autofree char* unescaped = g_uri_unescape_string(last.c_str(), "/");
        std::filesystem::path stem = std::filesystem::path(unescaped ? unescaped : "").stem();
        // A stem with a leading dot, such as that of ".png" or "..", would propose a hidden file
        // or a directory.
        if (!stem.empty() && stem.string().front() != '.')
            name = stem.string();
    }
    return name + std::filesystem::path(picture.local).extension().string();
}

// A file name for a view of the page at the address: the page's host and the view's name.
std::string view_file_name(const std::string& address, std::string_view view) {
    std::string host = "page";
    if (GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr)) {
        if (const char* name = g_uri_get_host(uri); name && *name && !std::strchr(name, '/'))
            host = name;
        g_uri_unref(uri);
    }
    return host + "-" + std::string(view) + ".txt";
}

// Asks where to save, proposing the name; none when the user cancels.
std::optional<std::string> choose_file(Gtk::Window& parent, const std::string& title,
                                       const std::string& proposed) {
    Gtk::FileChooserDialog chooser(parent, title, Gtk::FILE_CHOOSER_ACTION_SAVE);
    chooser.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    chooser.add_button("_Save", Gtk::RESPONSE_ACCEPT);
    // The dialog itself asks before an existing file is chosen, so the callers overwrite without
    // asking again.
    chooser.set_do_overwrite_confirmation(true);
    chooser.set_current_name(proposed);
    // Closing the dialog counts as cancelling too, since only the Save response goes on.
    if (chooser.run() != Gtk::RESPONSE_ACCEPT)
        return std::nullopt;
    return chooser.get_filename();
}

// The item is managed: the menu owns it, and the returned reference is good only as long as the
// menu keeps it.
Gtk::MenuItem& add_item(Gtk::Menu& menu, const std::string& label, bool enabled,
                        const std::function<void()>& action) {
    auto* item = Gtk::make_managed<Gtk::MenuItem>(label);
    // An insensitive item cannot be activated by the user. The actions rely on this when they
    // dereference an optional whose has_value() was passed as enabled.
    item->set_sensitive(enabled);
    item->signal_activate().connect(action);
    menu.append(*item);
    return *item;
}

} // namespace

// Returns the source as it is stored, while the other views end every line with a line break. An
// unknown page or a missing store gives an empty text.
std::string TfrmMyBrowser::DocumentInfoViewText(int page) const {
    switch (page) {
    case kSource:
        return shown_source_;
    case kText:
        return JoinedLines(plain_text_lines_);
    case kLinks:
        return JoinedLines(store_lines(LbLinksStore));
    case kFrames:
        return JoinedLines(store_lines(LbFramesStore));
    case kImages:
        return JoinedLines(store_lines(lbImagesStore));
    case kFields:
        return JoinedLines(store_lines(LbFieldsStore));
    case kObjects: {
        std::vector<std::string> lines;
        if (TreeView1Store)
            add_tree_lines(TreeView1Store->children(), 0, lines);
        return JoinedLines(lines);
    }
    default:
        return {};
    }
}

void TfrmMyBrowser::CopyDocumentInfoView(int page) {
    Gtk::Clipboard::get()->set_text(DocumentInfoViewText(page));
}

void TfrmMyBrowser::SaveDocumentInfoView(int page) {
    // The page indexes kViewNames below, so only 0 to 6 may pass.
    if (page < 0 || page >= static_cast<int>(kViewNames.size()))
        return;
    // Text and address are taken before the dialog, which runs the main loop: the window's
    // contents may change while it is open.
    std::string text = DocumentInfoViewText(page);
    std::string address = FLastBrowser ? FLastBrowser->LocationURL() : std::string();
    auto file = choose_file(*this, "Save As Text", view_file_name(address, kViewNames[page]));
    if (!file)
        return;
    try {
        Glib::file_set_contents(*file, text);
    } catch (const Glib::Error& e) {
        ShowMessage("The view could not be saved: " + e.what(), Gtk::MESSAGE_ERROR);
    }
}

void TfrmMyBrowser::SavePictureAs(const std::string& address, const std::string& local) {
    // An empty local path means there is no cached copy to save from.
    if (local.empty()) {
        ShowMessage("The picture " + address + " is not in the cache.");
        return;
    }
    auto file = choose_file(*this, "Save Picture", picture_file_name({address, local}));
    if (!file)
        return;
    // With an error code the copy reports a failure, such as a cached file that has gone
    // meanwhile, instead of throwing.
    std::error_code error;
    std::filesystem::copy_file(local, *file, std::filesystem::copy_options::overwrite_existing,
                               error);
    if (error)
        ShowMessage("The picture could not be saved: " + error.message(), Gtk::MESSAGE_ERROR);
}

// The stores must exist before this runs and must not be replaced afterwards, because the handlers
// keep the pointers they get here. A second call would add the text views' extra items twice.
void TfrmMyBrowser::WireDocumentInfoMenus() {
    struct List {
        Gtk::TreeView* view;
        Glib::RefPtr<Gtk::ListStore> store;
        int page;
    };
    // What a line offers: its address opened, copied or saved; then the whole view.
    auto show_menu = [this](const List& list, const GdkEvent* event) {
        // The popup calls return while the menu is still open, so a member keeps it alive. The
        // previous menu goes when the next one is made.
        info_menu_ = std::make_unique<Gtk::Menu>();
        Gtk::Menu& menu = *info_menu_;
        std::optional<std::string> address;
        std::optional<PictureLines> picture;
        Gtk::TreePath cursor;
        Gtk::TreeViewColumn* column = nullptr;
        list.view->get_cursor(cursor, column);
        // The cursor is a path in the view, while the lines are read by a path in the store. The
        // object tree comes without a store, so it never gets a path here.
        auto path = list.store ? StorePath(*list.view, cursor) : std::nullopt;
        if (path && list.page == kImages)
            picture = PictureAt(list.store, *path);
        else if (path && list.page != kFields && list.page != kObjects)
            address = AddressOfLine(LineAt(list.store, *path));
        if (picture)
            address = picture->address;
        // Narrower than the address: a mailto: line can be copied but not opened.
        auto openable = address ? OpenableAddressOfLine(*address) : std::nullopt;
        if (list.page == kLinks || list.page == kFrames) {
            add_item(menu, "Open", openable.has_value(), [this, openable] {
                // The browser and its tab are looked up when the item is chosen, not when the menu
                // is built. If no tab holds that browser, nothing happens.
                BrowserPtr browser = FLastBrowser;
                for (int i = 0; browser && i < PageControl->get_n_pages(); ++i)
                    if (BrowserOfPage(PageControl->get_nth_page(i)) == browser) {
                        PageControl->set_current_page(i);
                        browser->Navigate(*openable);
                        return;
                    }
            });
            add_item(menu, "Open in New Tab", openable.has_value(),
                     [this, openable] { CreateBrowserTab(*openable, *openable); });
        }
        if (list.page == kImages) {
            add_item(menu, "Open Picture in New Tab", openable.has_value(),
                     [this, openable] { CreateBrowserTab(*openable, *openable); });
            add_item(menu, "Save Picture As...", picture.has_value(),
                     [this, picture] { SavePictureAs(picture->address, picture->local); });
        }
        if (list.page == kLinks || list.page == kFrames || list.page == kImages)
            add_item(menu, "Copy Address", address.has_value(),
                     [address] { Gtk::Clipboard::get()->set_text(*address); });
        // Fields and objects have no items so far, and their menu must not begin with a separator.
        if (!menu.get_children().empty())
            menu.append(*Gtk::make_managed<Gtk::SeparatorMenuItem>());
        const int page = list.page;
        add_item(menu, "Copy All", true, [this, page] { CopyDocumentInfoView(page); });
        add_item(menu, "Save As Text...", true, [this, page] { SaveDocumentInfoView(page); });
        menu.attach_to_widget(*list.view);
        menu.show_all();
        // A request from the keyboard has no pointer position, so the menu opens at the middle of
        // the view.
        if (event)
            menu.popup_at_pointer(event);
        else
            menu.popup_at_widget(list.view, Gdk::GRAVITY_CENTER, Gdk::GRAVITY_NORTH_WEST, nullptr);
    };
    // The handlers capture the list and show_menu by value, since both are gone once this method
    // returns.
    for (const List& list :
         {List{LbLinks, LbLinksStore, kLinks}, List{LbFrames, LbFramesStore, kFrames},
          List{lbImages, lbImagesStore, kImages}, List{LbFields, LbFieldsStore, kFields},
          List{TreeView1, {}, kObjects}}) {
        // A right click acts on the line under the pointer, as in every list.
        list.view->signal_button_press_event().connect(
            [list, show_menu](GdkEventButton* event) {
                // A double click also sends its own event type, which is left to the view.
                if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_SECONDARY)
                    return false;
                Gtk::TreePath path;
                Gtk::TreeViewColumn* column = nullptr;
                int cell_x = 0;
                int cell_y = 0;
                // The cursor has to move before show_menu, which reads it. A click below the last
                // line leaves it where it was.
                if (list.view->get_path_at_pos(static_cast<int>(event->x),
                                               static_cast<int>(event->y), path, column, cell_x,
                                               cell_y) &&
                    !list.view->get_selection()->is_selected(path))
                    list.view->set_cursor(path);
                show_menu(list, reinterpret_cast<GdkEvent*>(event));
                // The handler runs before the view's own, so returning true keeps the view from
                // handling the press as well.
                return true;
            },
            false);
        // The menu key and Shift+F10.
        list.view->signal_popup_menu().connect([list, show_menu] {
            show_menu(list, nullptr);
            return true;
        });
    }
    // The text views keep their own menu, with the whole view added.
    for (const std::pair<Gtk::TextView*, int>& text_view :
         {std::pair{SourceEdit, int{kSource}}, {PlainTextEdit, int{kText}}}) {
        const int page = text_view.second;
        // Runs each time a text view builds its popup, so the items are added to a new menu every
        // time.
        text_view.first->signal_populate_popup().connect([this, page](Gtk::Widget* popup) {
            auto* menu = dynamic_cast<Gtk::Menu*>(popup);
            if (!menu)
                return;
            menu->append(*Gtk::make_managed<Gtk::SeparatorMenuItem>());
            add_item(*menu, "Copy All", true, [this, page] { CopyDocumentInfoView(page); });
            add_item(*menu, "Save As Text...", true, [this, page] { SaveDocumentInfoView(page); });
            menu->show_all();
        });
    }
}
