/*
 * Gathers what is known of a page into name and value rows and shows them in a plain window of
 * labels. show_page_properties() reads the browser's web view, has the helpers turn raw values
 * into readable text, and passes the rows to show_property_window(), which other callers can use
 * with rows of their own. Most helpers answer missing data with an empty string, which leaves out
 * the zone and date rows; the other rows always appear.
 */
#include "page_properties.h"

#include "engine/resource_data.h"
#include "engine/web_browser.h"
#include "engine/web_view.h"
#include "engine/zones.h"

#include "dialog_support.h"

#include <gtkmm.h>
#include <libsoup/soup.h>

namespace platform {
namespace {

// The display name of the address's security zone; empty when it has none.
std::string zone_name(const std::string& url) {
    // Filled by GetZoneAttributes(), and read only if the address maps to a zone and that call
    // succeeds.
    ZONEATTRIBUTES attributes;
    auto zone = MapUrlToZone(url);
    return zone && GetZoneAttributes(*zone, attributes) ? attributes.szDisplayName : "";
}

// Puts the system's description before the MIME type, as in "HTML document (text/html)". Without a
// description, or when it merely repeats the type, the bare type is returned; an empty type stays
// empty.
std::string type_description(const std::string& mime) {
    if (mime.empty())
        return {};
    g_autofree char* type = g_content_type_from_mime_type(mime.c_str());
    g_autofree char* description = type ? g_content_type_get_description(type) : nullptr;
    if (!description || mime == description)
        return mime;
    return std::string(description) + " (" + mime + ")";
}

std::string protocol_of(const std::string& url) {
    // Null when the text has no scheme, which gives an empty result. GLib returns the scheme in
    // lower case, so the comparisons below hold for an address typed in capitals too; other
    // schemes are shown as they are.
    const char* scheme = g_uri_peek_scheme(url.c_str());
    std::string s = scheme ? scheme : "";
    if (s == "http")
        return "HyperText Transfer Protocol";
    if (s == "https")
        return "HyperText Transfer Protocol with Privacy";
    if (s == "file")
        return "File";
    return s;
}

// A date of an HTTP header, as the reader's clock shows it; empty when there is none.
std::string header_date(WebKitWebView* view, const char* header) {
    std::string text = main_resource_header(view, header);
    if (text.empty())
        return {};
    g_autoptr(GDateTime) time = soup_date_time_new_from_http_string(text.c_str());
    // A date that cannot be parsed is shown just as the server sent it.
    return time ? describe_time(g_date_time_to_unix(time)) : text;
}

// Copies the rows into labels while it is built, so the caller's vector need not outlive the
// constructor.
class PropertyWindow : public Gtk::Window {
public:
    PropertyWindow(const std::string& title, const std::vector<PropertyRow>& rows)
        : box_(Gtk::ORIENTATION_VERTICAL, 12) {
        set_title(title);
        set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
        set_resizable(false);
        box_.set_border_width(12);
        grid_.set_row_spacing(6);
        grid_.set_column_spacing(12);
        int row = 0;
        for (const auto& r : rows) {
            auto* name = Gtk::make_managed<Gtk::Label>(r.name + ":");
            name->set_xalign(0);
            auto* value = Gtk::make_managed<Gtk::Label>(r.value);
            value->set_xalign(0);
            // Lets the user select and copy a value such as the address.
            value->set_selectable(true);
            value->set_line_wrap(true);
            value->set_max_width_chars(60);
            value->set_name(r.name);
            grid_.attach(*name, 0, row);
            grid_.attach(*value, 1, row);
            ++row;
        }
        close_.set_label("_Close");
        close_.set_use_underline(true);
        close_.signal_clicked().connect([this] { hide(); });
        buttons_.set_layout(Gtk::BUTTONBOX_END);
        buttons_.add(close_);
        box_.pack_start(grid_);
        box_.pack_start(buttons_, Gtk::PACK_SHRINK);
        add(box_);
        show_all();
    }

private:
    Gtk::Box box_;
    Gtk::Grid grid_;
    Gtk::ButtonBox buttons_;
    Gtk::Button close_;
};

} // namespace

// Gives the exact count below 1000 and a rounded size with the count above: 1 is "1 byte", 999 is
// "999 bytes", 1500 is "1.5 kB (1500 bytes)". The limit matches g_format_size(), whose units are
// powers of 1000.
std::string describe_size(long long bytes) {
    g_autofree char* human = g_format_size(static_cast<guint64>(bytes));
    std::string exact = std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    return bytes < 1000 ? exact : std::string(human) + " (" + exact + ")";
}

// Each step passes on a null from the one before, so a time outside GLib's date range ends as an
// empty string. The result is in local time: 0 reads "1970-01-01 00:00:00" only where the clock is
// on UTC.
std::string describe_time(long long unix_seconds) {
    g_autoptr(GDateTime) utc = g_date_time_new_from_unix_utc(unix_seconds);
    g_autoptr(GDateTime) local = utc ? g_date_time_to_local(utc) : nullptr;
    g_autofree char* text = local ? g_date_time_format(local, "%Y-%m-%d %H:%M:%S") : nullptr;
    return text ? text : "";
}

void show_property_window(const std::string& title, const std::vector<PropertyRow>& rows,
                          GtkWindow* parent) {
    auto* window = new PropertyWindow(title, rows);
    if (parent)
        gtk_window_set_transient_for(GTK_WINDOW(window->gobj()), parent);
    own_window(window);
}

// Does nothing when the browser has no web view.
void show_page_properties(const WebBrowser& browser) {
    WebKitWebView* view = web_view_of(browser);
    if (!view)
        return;
    const std::string url = browser.LocationURL();
    const char* title = webkit_web_view_get_title(view);
    // A page with a missing or empty title is listed under its address.
    std::vector<PropertyRow> rows{
        {"Title", title && *title ? title : url},
        {"Address", url},
        {"Protocol", protocol_of(url)},
        {"Type", type_description(main_resource_type(view))},
    };
    if (std::string zone = zone_name(url); !zone.empty())
        rows.push_back({"Zone", zone});
    // Counts the bytes of the main resource alone, without the images or scripts the page loads.
    rows.push_back(
        {"Size", describe_size(static_cast<long long>(main_resource_data(view).size()))});
    for (const auto& [name, header] :
         {std::pair{"Modified", "Last-Modified"}, std::pair{"Received", "Date"}}) {
        std::string date = header_date(view, header);
        if (!date.empty())
            rows.push_back({name, date});
    }
    show_property_window("Properties", rows, window_of(GTK_WIDGET(view)));
}

} // namespace platform
