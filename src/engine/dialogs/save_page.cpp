#include "dialogs/save_page.h"

#include "base/async_call.h"
#include "base/chooser_asks.h"
#include "base/errors.h"
#include "base/gobject_ptr.h"
#include "base/user_message.h"
#include "engine/resource_data.h"
#include "engine/web_browser.h"
#include "engine/web_view.h"

#include "dialog_support.h"

#include <gtkmm/filechooserdialog.h>
#include <gtkmm/filefilter.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

struct FormatChoice {
    SaveFormat format;
    const char* name;
    const char* pattern;
    const char* extension;
    const char* other_extension; // also taken as this type's, as typed by the user
};

constexpr FormatChoice kFormats[] = {
    {SaveFormat::WebArchive, "Web archive, single file (*.mht)", "*.mht", ".mht", ".mhtml"},
    {SaveFormat::HtmlOnly, "Web page, HTML only (*.html)", "*.html", ".html", ".htm"},
    {SaveFormat::Text, "Text file (*.txt)", "*.txt", ".txt", ".text"},
};

void write_file(const std::string& path, const std::string& bytes) {
    g_autoptr(GError) error = nullptr;
    if (!g_file_set_contents(path.c_str(), bytes.data(), static_cast<gssize>(bytes.size()), &error))
        throw Error(error->message);
}

void save_archive(WebKitWebView* view, const std::string& path) {
    GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    // The engine's message when it failed, "" when it saved; none when the program quit first.
    std::optional<std::string> error = wait_for_call<std::string>(
        [&](GAsyncReadyCallback done, gpointer data) {
            webkit_web_view_save_to_file(view, file.get(), WEBKIT_SAVE_MODE_MHTML, nullptr, done,
                                         data);
        },
        [](GObject* source, GAsyncResult* result) {
            g_autoptr(GError) failure = nullptr;
            if (webkit_web_view_save_to_file_finish(WEBKIT_WEB_VIEW(source), result, &failure))
                return std::string();
            return std::string(failure ? failure->message : "The page could not be saved");
        });
    if (!error)
        throw Error("The program is quitting");
    if (!error->empty())
        throw Error(*error);
}

std::string reader_text(const WebBrowser& browser) {
    auto document = browser.Document();
    if (!document)
        return {};
    if (auto html = document->query_html_document()) {
        auto body = html->body();
        return body ? body->text("innerText") : std::string();
    }
    return main_resource_data(web_view_of(browser));
}

// A file name from the page's title, without the characters file names cannot hold.
std::string suggested_name(const WebBrowser& browser, const char* extension) {
    const char* title = webkit_web_view_get_title(web_view_of(browser));
    std::string name = title && *title ? title : "page";
    for (char& c : name)
        if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
            c == '>' || c == '|')
            c = '_';
    return name + extension;
}

bool ends_with(const std::string& name, const char* extension) {
    const size_t size = std::char_traits<char>::length(extension);
    return name.size() > size && !g_ascii_strcasecmp(name.c_str() + name.size() - size, extension);
}

// The file name with the extension of the chosen type: one of that type's stays; one of another
// type's is replaced; any other extension, or none, gets the type's added.
std::string named_for(const std::string& name, const FormatChoice& choice) {
    if (ends_with(name, choice.extension) || ends_with(name, choice.other_extension))
        return name;
    for (const auto& other : kFormats)
        for (const char* extension : {other.extension, other.other_extension})
            if (ends_with(name, extension))
                return name.substr(0, name.size() - std::strlen(extension)) + choice.extension;
    return name + choice.extension;
}

// Runs a new Save As chooser of `asks` in `folder` (none: GTK's choice) proposing `name` of type
// `choice`. The path picked, and the type picked in `choice`; none when the user cancelled.
std::optional<std::string> ask_save_as(ChooserAsks& asks, GtkWindow* parent,
                                       const std::string& folder, const std::string& name,
                                       const FormatChoice*& choice) {
    Gtk::FileChooserDialog& chooser = asks.add(
        std::make_unique<Gtk::FileChooserDialog>("Save Webpage", Gtk::FILE_CHOOSER_ACTION_SAVE));
    if (parent)
        gtk_window_set_transient_for(GTK_WINDOW(chooser.gobj()), parent);
    chooser.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    chooser.add_button("_Save", Gtk::RESPONSE_ACCEPT);
    chooser.set_default_response(Gtk::RESPONSE_ACCEPT);
    chooser.set_do_overwrite_confirmation(true);
    std::vector<Glib::RefPtr<Gtk::FileFilter>> filters;
    for (const auto& format : kFormats) {
        auto filter = Gtk::FileFilter::create();
        filter->set_name(format.name);
        filter->add_pattern(format.pattern);
        chooser.add_filter(filter);
        filters.push_back(filter);
        if (&format == choice)
            chooser.set_filter(filter);
    }
    if (!folder.empty())
        chooser.set_current_folder(folder);
    chooser.set_current_name(name);
    auto chosen = [&]() -> const FormatChoice& {
        for (size_t i = 0; i < filters.size(); ++i)
            if (chooser.get_filter() == filters[i])
                return kFormats[i];
        return *choice;
    };
    // Choosing another type renames the file in the name field, as the user sees it; only while
    // it runs (the chooser outlives this function's variables).
    sigc::connection renaming = chooser.property_filter().signal_changed().connect([&] {
        std::string current = chooser.get_current_name();
        if (!current.empty())
            chooser.set_current_name(named_for(current, chosen()));
    });
    const int response = ChooserAsks::run(chooser);
    renaming.disconnect();
    if (response != Gtk::RESPONSE_ACCEPT)
        return std::nullopt;
    choice = &chosen();
    return chooser.get_filename();
}

} // namespace

void save_page(const WebBrowser& browser, const std::string& path, SaveFormat format) {
    WebKitWebView* view = web_view_of(browser);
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
    WebKitWebView* view = web_view_of(browser);
    if (!view)
        return OLECMDERR_E_DISABLED;
    GtkWindow* parent = window_of(GTK_WIDGET(view));
    // A document that is not a web page keeps its text; a web page keeps everything.
    bool html = browser.Document() && browser.Document()->query_html_document();
    const FormatChoice* choice = &kFormats[html ? 0 : 2];
    std::string folder;
    std::string name = suggested_name(browser, choice->extension);
    std::string path;
    ChooserAsks asks;
    for (;;) {
        std::optional<std::string> picked = ask_save_as(asks, parent, folder, name, choice);
        if (!picked)
            return OLECMDERR_E_CANCELED;
        const size_t base = picked->find_last_of('/') + 1;
        folder = picked->substr(0, base);
        name = named_for(picked->substr(base), *choice);
        path = folder + name;
        if (path == *picked || !g_file_test(path.c_str(), G_FILE_TEST_EXISTS))
            break;
        // The renamed file exists: the chooser asks again under that name, so that replacing
        // it is the user's choice.
    }
    try {
        save_page(browser, path, choice->format);
    } catch (const Error& e) {
        ShowMessage("The page could not be saved as " + path + ": " + e.what(), MessageKind::Error);
        return E_FAIL;
    }
    return S_OK;
}

} // namespace platform
