/*
 * Writes the page a browser shows to disk as a web archive, as its HTML or as plain text.
 * save_page_as() asks the user for a name and a format and passes them to save_page(), which picks
 * the writer. The writers report trouble by throwing Error; save_page_as() shows that to the user
 * and returns a result code, while direct callers of save_page() must catch it themselves. Saving
 * an archive runs the main loop until the engine is done, so other handlers can run during the
 * call.
 */
#include "save_page.h"

#include "dialog_support.h"
#include "errors.h"
#include "gobject_ptr.h"
#include "main_loop.h"
#include "resource_data.h"
#include "web_browser.h"

#include <gtkmm/filechooserdialog.h>
#include <gtkmm/filefilter.h>

#include <memory>

namespace platform {
namespace {

struct FormatChoice {
    SaveFormat format;
    const char* name;
    const char* pattern;
    const char* extension;
};

// The order counts: save_page_as() picks entries 0 and 2 as defaults and matches its filters to
// this table by position.
constexpr FormatChoice kFormats[] = {
    {SaveFormat::WebArchive, "Web archive, single file (*.mht)", "*.mht", ".mht"},
    {SaveFormat::HtmlOnly, "Web page, HTML only (*.html)", "*.html", ".html"},
    {SaveFormat::Text, "Text file (*.txt)", "*.txt", ".txt"},
};

void write_file(const std::string& path, const std::string& bytes) {
    g_autoptr(GError) error = nullptr;
    // GLib writes a temporary file and renames it over the target, so a failed write does not
    // leave a half-written file under the chosen name.
    if (!g_file_set_contents(path.c_str(), bytes.data(), static_cast<gssize>(bytes.size()), &error))
        throw Error(error->message);
}

void save_archive(WebKitWebView* view, const std::string& path) {
    struct Result {
        bool done = false;
        std::string error;
    };
    // Shared between this function and the callback, because the wait can end at program quit with
    // the save still running; the callback then writes to a result that is still alive.
    auto result = std::make_shared<Result>();
    GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    webkit_web_view_save_to_file(
        view, file.get(), WEBKIT_SAVE_MODE_MHTML, nullptr,
        [](GObject* source, GAsyncResult* async, gpointer data) {
            // Takes over the heap-allocated pointer passed as user data, so it is freed however
            // the callback ends.
            std::unique_ptr<std::shared_ptr<Result>> holder(
                static_cast<std::shared_ptr<Result>*>(data));
            GError* error = nullptr;
            if (!webkit_web_view_save_to_file_finish(WEBKIT_WEB_VIEW(source), async, &error)) {
                (*holder)->error = error ? error->message : "The page could not be saved";
                g_clear_error(&error);
            }
            (*holder)->done = true;
        },
        new std::shared_ptr<Result>(result));
    wait_until([&] { return result->done; });
    // The wait came back without an answer, which is how a quitting program shows here.
    if (!result->done)
        throw Error("The program is quitting");
    if (!result->error.empty())
        throw Error(result->error);
}

std::string reader_text(const WebBrowser& browser) {
    auto document = browser.Document();
    // Without a document, or with an HTML document that has no body, the text is empty and
    // save_page() writes an empty file.
    if (!document)
        return {};
    if (auto html = document->query_html_document()) {
        auto body = html->body();
        return body ? body->text("innerText") : std::string();
    }
    // A document that is not HTML, such as plain text, is saved as it was loaded.
    return main_resource_data(browser.web_view());
}

// A file name from the page's title, without the characters file names cannot hold.
std::string suggested_name(const WebBrowser& browser, const char* extension) {
    const char* title = webkit_web_view_get_title(browser.web_view());
    // A missing or empty title gives "page". With ".mht", the title "A/B: C?" becomes "A_B_
    // C_.mht".
    std::string name = title && *title ? title : "page";
    for (char& c : name)
        if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
            c == '>' || c == '|')
            c = '_';
    return name + extension;
}

bool has_extension(const std::string& path) {
    // Only a dot after the last slash counts: "/a.b/page" has no extension, "/a/page.mht" has one.
    auto slash = path.find_last_of('/');
    auto dot = path.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

} // namespace

void save_page(const WebBrowser& browser, const std::string& path, SaveFormat format) {
    WebKitWebView* view = browser.web_view();
    if (!view)
        throw BrowserGone();
    switch (format) {
    case SaveFormat::WebArchive:
        save_archive(view, path);
        break;
    case SaveFormat::HtmlOnly:
        write_file(path, main_resource_data(view));
        break;
    case SaveFormat::Text:
        write_file(path, reader_text(browser));
        break;
    }
}

HRESULT save_page_as(const WebBrowser& browser) {
    WebKitWebView* view = browser.web_view();
    if (!view)
        return OLECMDERR_E_DISABLED;
    GtkWindow* parent = window_of(GTK_WIDGET(view));
    Gtk::FileChooserDialog chooser("Save Webpage", Gtk::FILE_CHOOSER_ACTION_SAVE);
    if (parent)
        gtk_window_set_transient_for(GTK_WINDOW(chooser.gobj()), parent);
    chooser.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    chooser.add_button("_Save", Gtk::RESPONSE_ACCEPT);
    chooser.set_default_response(Gtk::RESPONSE_ACCEPT);
    chooser.set_do_overwrite_confirmation(true);
    // Kept in the order of kFormats, so that the index of the chosen filter is also the index of
    // its format.
    std::vector<Glib::RefPtr<Gtk::FileFilter>> filters;
    for (const auto& choice : kFormats) {
        auto filter = Gtk::FileFilter::create();
        filter->set_name(choice.name);
        filter->add_pattern(choice.pattern);
        chooser.add_filter(filter);
        filters.push_back(filter);
    }
    // A document that is not a web page keeps its text; a web page keeps everything.
    bool html = browser.Document() && browser.Document()->query_html_document();
    const FormatChoice& initial = html ? kFormats[0] : kFormats[2];
    chooser.set_filter(filters[html ? 0 : 2]);
    chooser.set_current_name(suggested_name(browser, initial.extension));
    if (chooser.run() != Gtk::RESPONSE_ACCEPT)
        return OLECMDERR_E_CANCELED;

    // Stays at the default if the chooser's filter matches none of ours.
    const FormatChoice* choice = &initial;
    for (size_t i = 0; i < filters.size(); ++i)
        if (chooser.get_filter() == filters[i])
            choice = &kFormats[i];
    std::string path = chooser.get_filename();
    // With the text filter, "notes" becomes "notes.txt". A typed extension is kept but does not
    // choose the format: "notes.html" under the text filter still holds text.
    if (!has_extension(path))
        path += choice->extension;
    // Hidden before saving, since save_page() may run the main loop for a while and the finished
    // dialog would stay on screen.
    chooser.hide();
    try {
        save_page(browser, path, choice->format);
    } catch (const Error& e) {
        show_error_box(parent, "The page could not be saved as " + path + ": " + e.what());
        return E_FAIL;
    }
    return S_OK;
}

} // namespace platform
