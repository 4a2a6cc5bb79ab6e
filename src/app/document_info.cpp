#include "app/document_views.h"
#include "app/list_filter.h"
#include "app/list_lines.h"
#include "app/main_window.h"
#include "app/object_view.h"
#include "app/picture_preview.h"

#include "base/errors.h"
#include "base/main_loop.h"
#include "wbfuncs/document_info.h"
#include "wbfuncs/url_cache.h"

#include <glibmm/main.h>
#include <gtkmm/clipboard.h>

#include <cstddef>
#include <exception>

namespace {

// Text a widget can show: the page's text is UTF-8, but a broken page may carry invalid bytes.
Glib::ustring displayable(const std::string& text) {
    g_autofree char* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
    return valid;
}

// Adds a line at the end of a list in one call of the store's: gtkmm's append, then set, signal
// each line twice (half of the 1.5 us a line that filling a list of 20,000 cost). Text that is
// not UTF-8 is made so.
void append_line(GtkListStore* store, const std::string& line) {
    if (g_utf8_validate(line.data(), static_cast<gssize>(line.size()), nullptr)) {
        gtk_list_store_insert_with_values(store, nullptr, -1, 0, line.c_str(), -1);
        return;
    }
    g_autofree char* valid = g_utf8_make_valid(line.data(), static_cast<gssize>(line.size()));
    gtk_list_store_insert_with_values(store, nullptr, -1, 0, valid, -1);
}

// Lines added to a list between two turns of the main loop: some 15 ms of work.
constexpr std::size_t kLinesPerSlice = 10'000;

// Shows lines in a list, drawn once: the model is detached while it is filled. A long list is
// filled in slices, between which the window repaints and takes input (100,000 links froze it
// for 0.3 s in the fill alone).
void show_lines(ListFilter& list, const std::vector<std::string>& lines) {
    const Glib::RefPtr<Gtk::ListStore>& store = list.store();
    const unsigned fill = list.detach();
    store->clear();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0 && i % kLinesPerSlice == 0) {
            bool turned = false;
            // At the priority of input and the engine's own work: an idle call waited for
            // seconds behind them.
            auto turn = Glib::signal_timeout().connect(
                [&turned] {
                    turned = true;
                    return false;
                },
                0);
            platform::wait_until([&turned] { return turned; });
            turn.disconnect();
            if (!list.is_latest_fill(fill) || platform::quit_requested())
                return;
        }
        append_line(store->gobj(), lines[i]);
    }
    list.attach();
}

// The source as its text box shows it: a CR LF, and the CR CR LF that the source's line-end
// passes make of a saved CR LF, are one line break each; a lone CR is one too.
Glib::ustring source_for_display(const std::string& source) {
    std::string shown;
    shown.reserve(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] != '\r') {
            shown += source[i];
            continue;
        }
        if (source.compare(i, 3, "\r\r\n") == 0)
            i += 2;
        else if (source.compare(i, 2, "\r\n") == 0)
            i += 1;
        shown += '\n';
    }
    return displayable(shown);
}

// Ctrl+C in a list or the tree copies the selected lines, in their order, one per line.
void copy_selected_lines(Gtk::TreeView& view, int text_column) {
    std::string text;
    view.get_selection()->selected_foreach_iter([&](const Gtk::TreeIter& row) {
        Glib::ustring line;
        row->get_value(text_column, line);
        if (!text.empty())
            text += '\n';
        text += line;
    });
    if (!text.empty())
        Gtk::Clipboard::get()->set_text(text);
}

void wire_copy(Gtk::TreeView& view, int text_column) {
    view.signal_key_press_event().connect(
        [&view, text_column](GdkEventKey* event) {
            const bool control = (event->state & GDK_CONTROL_MASK) != 0;
            if (!control || (event->keyval != GDK_KEY_c && event->keyval != GDK_KEY_C &&
                             event->keyval != GDK_KEY_Insert))
                return false;
            copy_selected_lines(view, text_column);
            return true;
        },
        false);
}

} // namespace

// Few users open Document Info, and its seven views are a third of the window's widgets: they are
// built the first time the tab is shown, not at start.
void TfrmMyBrowser::BuildDocumentInfo() {
    if (PageControlInfos)
        return;
    auto builder = Gtk::Builder::create_from_resource("/org/zelvane/ui/document_info.ui");
    auto widget = [&builder]<typename T>(const char* name, T*& out) {
        builder->get_widget(name, out);
        if (!out)
            throw std::runtime_error(std::string("The window layout lacks ") + name);
    };
    auto store = [&builder]<typename T>(const char* name, Glib::RefPtr<T>& out) {
        out = Glib::RefPtr<T>::cast_dynamic(builder->get_object(name));
        if (!out)
            throw std::runtime_error(std::string("The window layout lacks ") + name);
    };
    Gtk::Notebook* infos = nullptr;
    widget("PageControlInfos", infos);
    widget("SourceEdit", SourceEdit);
    widget("PlainTextEdit", PlainTextEdit);
    widget("LbLinks", LbLinks);
    widget("LbFrames", LbFrames);
    widget("lbImages", lbImages);
    widget("LbFields", LbFields);
    widget("TreeView1", TreeView1);
    store("LbLinksStore", LbLinksStore);
    store("LbFramesStore", LbFramesStore);
    store("lbImagesStore", lbImagesStore);
    store("LbFieldsStore", LbFieldsStore);
    store("TreeView1Store", TreeView1Store);
    object_view_ = std::make_unique<ObjectView>(*TreeView1, TreeView1Store);
    auto filter = [&](Gtk::TreeView* list, const Glib::RefPtr<Gtk::ListStore>& list_store,
                      const std::string& name) {
        Gtk::SearchEntry* entry = nullptr;
        Gtk::Label* count = nullptr;
        widget((name + "Filter").c_str(), entry);
        widget((name + "FilterCount").c_str(), count);
        return std::make_unique<ListFilter>(*list, list_store, *entry, *count);
    };
    links_filter_ = filter(LbLinks, LbLinksStore, "LbLinks");
    frames_filter_ = filter(LbFrames, LbFramesStore, "LbFrames");
    images_filter_ = filter(lbImages, lbImagesStore, "lbImages");
    fields_filter_ = filter(LbFields, LbFieldsStore, "LbFields");
    for (Gtk::TreeView* list : {LbLinks, LbFrames, lbImages, LbFields})
        wire_copy(*list, 0);
    // Double-click or Enter on an address of Links, Frames or Images opens it in a new tab.
    for (Gtk::TreeView* list : {LbLinks, LbFrames, lbImages})
        list->signal_row_activated().connect(
            [this, list](const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn*) {
                Glib::ustring line;
                list->get_model()->get_iter(path)->get_value(0, line);
                if (auto address = OpenableAddressOfLine(line.raw()))
                    CreateBrowserTab(*address, *address);
            });
    wire_copy(*TreeView1, 1);
    WireDocumentInfoMenus();
    Gtk::Image* picture = nullptr;
    Gtk::Label* picture_details = nullptr;
    widget("lbImagesPicture", picture);
    widget("lbImagesPictureInfo", picture_details);
    Gtk::Button* save_picture = nullptr;
    widget("lbImagesSavePicture", save_picture);
    picture_preview_ = std::make_unique<PicturePreview>(*picture, *picture_details);
    // A copy that came after the list was made can be saved as well.
    picture_preview_->copy_came = [save_picture] { save_picture->set_sensitive(true); };
    // The picture of the first line selected: a refill, which clears the selection, clears it.
    auto selected_picture = [this] {
        auto rows = lbImages->get_selection()->get_selected_rows();
        auto path = rows.empty() ? std::nullopt : StorePath(*lbImages, rows.front());
        return path ? PictureAt(lbImagesStore, *path) : std::nullopt;
    };
    lbImages->get_selection()->signal_changed().connect([this, selected_picture, save_picture] {
        auto picture = selected_picture();
        save_picture->set_sensitive(picture && !picture->local.empty());
        if (picture) {
            picture_preview_->Show(picture->address, picture->local);
            ShowPictureDetails(*picture);
        } else
            picture_preview_->Clear("Select a picture's line to see it here.");
    });
    save_picture->signal_clicked().connect([this, selected_picture] {
        if (auto picture = selected_picture())
            SavePictureAs(picture->address,
                          picture->local.empty() ? picture_preview_->shown_copy() : picture->local);
    });

    PageControlInfos = infos;
    document_info_builder_ = builder;
    TabSheet7->pack_start(*PageControlInfos, Gtk::PACK_EXPAND_WIDGET);
    PageControlInfos->signal_switch_page().connect(
        [this](Gtk::Widget*, guint page) { PageControlInfosChange(static_cast<int>(page)); });
}

// What the page chose among for the picture, asked of the page the view was made from; where it
// cannot answer, why.
void TfrmMyBrowser::ShowPictureDetails(const PictureLines& picture) {
    BrowserPtr browser = FLastBrowser;
    if (!browser || !picture_preview_)
        return;
    try {
        std::vector<std::string> lines =
            wbfuncs::GetPictureDetails(browser, picture.index, picture.address);
        // A picture not kept because the page showed another in its place says so (where the
        // preview could not tell what became of its load).
        const std::string shown = lines.front().substr(std::string_view("Shown: ").size());
        if (picture.local.empty() && !picture_preview_->reason_known() && !shown.empty() &&
            shown != picture.address)
            lines.insert(lines.begin(), "The page shows another picture in its place (below): "
                                        "this one may never have been loaded.");
        picture_preview_->AddDetails(lines);
    } catch (const platform::Error& e) {
        picture_preview_->AddDetails({std::string("What the page chose among: ") + e.what()});
    }
}

void TfrmMyBrowser::PageControlInfosChange() {
    if (PageControlInfos)
        PageControlInfosChange(PageControlInfos->get_current_page());
}

// Refreshes the view on the given page from the browser the user came from. Nothing is kept
// between refreshes; a failing collector leaves what it had put into its view, and its error
// reaches the window's error report.
void TfrmMyBrowser::PageControlInfosChange(int page) {
    BrowserPtr browser = FLastBrowser;
    if (!browser || !PageControlInfos)
        return;
    if (!browser->Document())
        return;
    std::vector<std::string> lines;
    // The list shows what the collector gathered, also when it failed part way.
    auto fill = [&lines](ListFilter& list, const std::function<void()>& collect) {
        try {
            collect();
        } catch (...) {
            show_lines(list, lines);
            throw;
        }
        show_lines(list, lines);
    };
    switch (page) {
    case 0:
        shown_source_ = wbfuncs::GetDocumentSource(browser->Document());
        SourceEdit->get_buffer()->set_text(source_for_display(shown_source_));
        break;
    case 1:
        wbfuncs::GetDocumentPlainText(browser, plain_text_lines_);
        PlainTextEdit->get_buffer()->set_text(displayable(JoinedLines(plain_text_lines_)));
        break;
    case 2:
        fill(*links_filter_, [&] { wbfuncs::GetDocumentLinks(browser, lines); });
        break;
    case 3:
        fill(*frames_filter_, [&] { ListFrames(browser, lines); });
        break;
    case 4:
        fill(*images_filter_,
             [&] { wbfuncs::GetDocumentImages(browser, lines, wbfuncs::FindInUrlCache); });
        break;
    case 5:
        fill(*fields_filter_, [&] { wbfuncs::GetDocumentFields(browser, lines); });
        break;
    case 6:
        wbfuncs::FillObjectTree(*object_view_, browser);
        break;
    default:
        break;
    }
}

void TfrmMyBrowser::ListFrames(const BrowserPtr& browser, std::vector<std::string>& lines) {
    CollectFrameUrls(browser, lines);
}
