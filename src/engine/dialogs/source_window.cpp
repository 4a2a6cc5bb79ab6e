/*
 * Shows the source of a browser's page in a read-only window. The main resource's bytes and the
 * character set reported by the live document meet in source_text, whose UTF-8 result fills the
 * window's text view.
 */
#include "dialogs/source_window.h"

#include "base/errors.h"
#include "engine/resource_data.h"
#include "engine/web_browser.h"
#include "engine/web_view.h"

#include "dialog_support.h"

#include <gtkmm.h>

namespace platform {
namespace {

class SourceWindow : public Gtk::Window {
public:
    SourceWindow(const std::string& address, const std::string& text) {
        set_title(kSourceWindowTitle + address);
        set_default_size(900, 700);
        text_.set_editable(false);
        text_.set_monospace(true);
        text_.set_wrap_mode(Gtk::WRAP_NONE);
        text_.set_name("SourceText");
        // A GTK text buffer takes only valid UTF-8, so the caller converts first.
        text_.get_buffer()->set_text(text);
        scroll_.add(text_);
        add(scroll_);
        show_all();
    }

private:
    Gtk::ScrolledWindow scroll_;
    Gtk::TextView text_;
};

std::string document_charset(const WebBrowser& browser) {
    try {
        return DomObject(browser.channel(), HTMLDocument::kDocumentHandle).text("characterSet");
    } catch (const Error&) {
        // A page that cannot answer: its source is shown as UTF-8.
        return {};
    }
}

} // namespace

// With ISO-8859-1, the byte E9 becomes C3 A9 (é); with an empty charset it becomes U+FFFD.
std::string source_text(const std::string& bytes, const std::string& charset) {
    if (!charset.empty() && g_ascii_strcasecmp(charset.c_str(), "UTF-8") != 0) {
        gsize written = 0;
        g_autofree char* converted =
            g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", charset.c_str(),
                      nullptr, &written, nullptr);
        // g_convert gives null for an unknown charset or undecodable bytes, and the repair below
        // then takes over.
        if (converted)
            return std::string(converted, written);
    }
    g_autofree char* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
    return valid;
}

void show_source_window(const WebBrowser& browser) {
    WebKitWebView* view = web_view_of(browser);
    if (!view)
        return;
    // Read before the window exists, so an exception here leaves no empty window behind.
    std::string text = source_text(main_resource_data(view), document_charset(browser));
    // A window of its own, not tied to the browser's: it may stay open beside it.
    own_window(new SourceWindow(browser.LocationURL(), text));
}

} // namespace platform
