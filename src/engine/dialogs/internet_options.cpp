/*
 * Builds a window of three tabs whose fields are filled from the settings when it opens and
 * written back by accept() on OK; Cancel just hides it. The buttons that clear history, cookies
 * and cached files act at once, so Cancel does not undo them. Clearing cookies or caches runs
 * asynchronously and may outlive the window, so its callbacks share a flag that tells whether the
 * window still exists. A file-wide pointer to the open window makes a second request raise it
 * instead of building another.
 */
#include "internet_options.h"

#include "base/errors.h"
#include "base/settings.h"
#include "engine/offline_mode.h"
#include "engine/web_context.h"
#include "places/history_store.h"
#include "url_cache/url_cache.h"

#include "dialog_support.h"

#include <gtkmm.h>

#include <limits>
#include <memory>
#include <sstream>

namespace platform {
namespace {

// Ends every item with a newline, so two hosts give two lines and an empty list gives empty text.
// items_of() reads this back to the same list, since the final newline adds no further line.
std::string lines_of(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items)
        text += item + "\n";
    return text;
}

// Takes one item per line with surrounding spaces, tabs and carriage returns cut off, and drops
// blank lines. Order and duplicates stay as typed, and nothing checks that a line is a host name.
std::vector<std::string> items_of(const std::string& text) {
    std::vector<std::string> items;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Both searches give npos on a line of nothing but blanks, so testing the first is enough.
        // For " ab " they give 1 and 2, hence a length of 2 - 1 + 1 = 2.
        auto first = line.find_first_not_of(" \t\r");
        auto last = line.find_last_not_of(" \t\r");
        if (first != std::string::npos)
            items.push_back(line.substr(first, last - first + 1));
    }
    return items;
}

class OptionsWindow;
// Not an owner: the constructor sets it, and hiding or destroying the window clears it.
OptionsWindow* open_window = nullptr;

class OptionsWindow : public Gtk::Window {
public:
    OptionsWindow(const std::string& current_address)
        : current_(current_address), box_(Gtk::ORIENTATION_VERTICAL, 12),
          alive_(std::make_shared<bool>(true)) {
        open_window = this;
        set_title(kInternetOptionsTitle);
        set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
        box_.set_border_width(12);
        pages_.append_page(general_page(), "General");
        pages_.append_page(security_page(), "Security");
        pages_.append_page(connection_page(), "Connections");
        box_.pack_start(pages_);
        cancel_.set_label("_Cancel");
        cancel_.set_use_underline(true);
        ok_.set_label("_OK");
        ok_.set_use_underline(true);
        ok_.set_name("OptionsOK");
        cancel_.signal_clicked().connect([this] { hide(); });
        ok_.signal_clicked().connect([this] { accept(); });
        buttons_.set_layout(Gtk::BUTTONBOX_END);
        buttons_.set_spacing(6);
        buttons_.add(cancel_);
        buttons_.add(ok_);
        box_.pack_start(buttons_, Gtk::PACK_SHRINK);
        add(box_);
        // Comes after the pages are built because general_page() sets the range of the days field;
        // before that, the spin button would clamp the stored number to its empty default range.
        load(settings());
        show_all();
    }

    // Tells clear requests still under way that their window is gone; they hold their own
    // reference to the flag and so can read it afterwards.
    ~OptionsWindow() override {
        *alive_ = false;
        // Between hiding and destruction a new window may have been opened; the check keeps this
        // one from wiping out the pointer to it.
        if (open_window == this)
            open_window = nullptr;
    }

private:
    void on_hide() override {
        // A closing window is no longer the open one, though it goes only a moment later.
        if (open_window == this)
            open_window = nullptr;
        Gtk::Window::on_hide();
    }

    Gtk::Widget& general_page() {
        auto* grid = Gtk::make_managed<Gtk::Grid>();
        grid->set_border_width(12);
        grid->set_row_spacing(6);
        grid->set_column_spacing(12);
        int row = 0;
        // Places the caption in the row that is current at the call, since row is captured by
        // reference. Call it before the attach that does row++, or the caption lands one row too
        // low.
        auto label = [&](const char* text, Gtk::Widget& target) {
            auto* l = Gtk::make_managed<Gtk::Label>(text, true);
            l->set_xalign(0);
            l->set_mnemonic_widget(target);
            grid->attach(*l, 0, row);
        };
        home_.set_name("HomePage");
        home_.set_hexpand(true);
        label("_Home page:", home_);
        grid->attach(home_, 1, row++, 2);
        auto* use_current = Gtk::make_managed<Gtk::Button>("Use _Current", true);
        auto* use_default = Gtk::make_managed<Gtk::Button>("Use _Default", true);
        use_current->set_sensitive(!current_.empty());
        // Both buttons change just the text of the entry; the home page is stored when the user
        // presses OK.
        use_current->signal_clicked().connect([this] { home_.set_text(current_); });
        use_default->signal_clicked().connect([this] { home_.set_text(kStartPageAddress); });
        grid->attach(*use_current, 1, row);
        grid->attach(*use_default, 2, row++);

        search_.set_name("SearchHost");
        label("Web _search host:", search_);
        grid->attach(search_, 1, row++, 2);

        days_.set_name("HistoryDays");
        // A stored number outside 0 to 999 is clamped when shown, and OK then writes the clamped
        // one: 2000 becomes 999.
        days_.set_range(0, 999);
        days_.set_increments(1, 10);
        label("Days to _keep pages in history:", days_);
        grid->attach(days_, 1, row);
        auto* clear_history = Gtk::make_managed<Gtk::Button>("Clear _History", true);
        clear_history->set_name("ClearHistory");
        clear_history->signal_clicked().connect([this] {
            history_store().Prune(std::numeric_limits<std::int64_t>::max());
            status_.set_text("The history was cleared.");
        });
        grid->attach(*clear_history, 2, row++);

        auto* cookies = Gtk::make_managed<Gtk::Button>("Delete Coo_kies", true);
        cookies->set_name("DeleteCookies");
        cookies->signal_clicked().connect(
            [this] { clear(WEBKIT_WEBSITE_DATA_COOKIES, "The cookies were deleted."); });
        auto* cache = Gtk::make_managed<Gtk::Button>("Delete Cached _Files", true);
        cache->set_name("DeleteCache");
        cache->signal_clicked().connect([this] {
            // Combining two flags yields an integer in C++, so the cast is needed to get back to
            // the enum type. The final true has our URL cache emptied along with the engine's disk
            // and memory caches.
            clear(static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_DISK_CACHE |
                                                      WEBKIT_WEBSITE_DATA_MEMORY_CACHE),
                  "The cached files were deleted.", true);
        });
        grid->attach(*cookies, 1, row);
        grid->attach(*cache, 2, row++);
        status_.set_name("OptionsStatus");
        status_.set_xalign(0);
        grid->attach(status_, 0, row++, 3);
        return *grid;
    }

    Gtk::Widget& security_page() {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
        box->set_border_width(12);
        // Adds a caption and a scrolled text view to the page, with the caption's mnemonic moving
        // the focus to the text. The widget name identifies the list independently of its caption.
        auto add_list = [&](const char* caption, Gtk::TextView& list, const char* name) {
            auto* l = Gtk::make_managed<Gtk::Label>(caption, true);
            l->set_xalign(0);
            l->set_mnemonic_widget(list);
            list.set_name(name);
            auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
            scroll->set_min_content_height(100);
            scroll->set_shadow_type(Gtk::SHADOW_IN);
            scroll->add(list);
            box->pack_start(*l, Gtk::PACK_SHRINK);
            box->pack_start(*scroll);
        };
        add_list("_Trusted sites (one host name per line; it covers its sub-domains):", trusted_,
                 "TrustedSites");
        add_list("_Restricted sites (one host name per line; it covers its sub-domains):",
                 restricted_, "RestrictedSites");
        return *box;
    }

    Gtk::Widget& connection_page() {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
        box->set_border_width(12);
        offline_.set_label("Work _offline: no page or file is fetched from the network");
        offline_.set_use_underline(true);
        offline_.set_name("Offline");
        box->pack_start(offline_, Gtk::PACK_SHRINK);
        return *box;
    }

    // Fills the fields from the stored settings, except the offline box, which shows the state in
    // force now rather than s.offline.
    void load(const Settings& s) {
        home_.set_text(s.home_page);
        search_.set_text(s.search_host);
        days_.set_value(s.history_days);
        trusted_.get_buffer()->set_text(lines_of(s.trusted_sites));
        restricted_.get_buffer()->set_text(lines_of(s.restricted_sites));
        offline_.set_active(is_offline());
    }

    // Writes the fields back, saves, then switches the offline state if the box differs from it.
    // An empty home page or search host keeps the stored value, whereas an emptied site list is
    // saved as empty.
    void accept() {
        // Starts from a copy of the current settings so that those this window does not show keep
        // their values.
        Settings s = settings();
        if (!home_.get_text().empty())
            s.home_page = home_.get_text();
        if (!search_.get_text().empty())
            s.search_host = search_.get_text();
        s.history_days = days_.get_value_as_int();
        s.trusted_sites = items_of(trusted_.get_buffer()->get_text());
        s.restricted_sites = items_of(restricted_.get_buffer()->get_text());
        // Records the state still in force, not that of the box; a change goes through
        // set_offline() after the save.
        s.offline = is_offline();
        save_settings(s);
        if (offline_.get_active() != is_offline())
            set_offline(offline_.get_active());
        hide();
    }

    // Clears the engine's data of these types, and our URL cache with its files when
    // `url_cache_too`; the status tells when all of it is done.
    void clear(WebKitWebsiteDataTypes types, const char* done, bool url_cache_too = false) {
        // Shared by the callbacks of one click. With the URL cache included, parts goes from 2 to
        // 1 to 0, and the last callback to arrive writes the status, in whichever order they come.
        // Each click gets its own Request, so overlapping clears do not mix their counts.
        struct Request {
            std::shared_ptr<bool> alive;
            OptionsWindow* window;
            std::string done;
            int parts;
            std::string error;
            void part_done() {
                // The count is lowered before the flag is looked at, and window is used only while
                // the flag is true; it would otherwise point to a destroyed object.
                if (--parts == 0 && *alive)
                    window->status_.set_text(error.empty() ? done : error);
            }
        };
        status_.set_text("");
        auto request =
            std::make_shared<Request>(Request{alive_, this, done, url_cache_too ? 2 : 1, ""});
        // The number of parts is fixed before either clear starts, so a callback that came at once
        // could not report completion too early.
        if (url_cache_too)
            url_cache().Clear([request] { request->part_done(); });
        WebKitWebsiteDataManager* manager =
            webkit_web_context_get_website_data_manager(shared_web_context());
        // A timespan of 0 means data of any age.
        webkit_website_data_manager_clear(
            manager, types, 0, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                // Takes over the heap-allocated shared_ptr passed as user data, so it is freed
                // when the callback returns, on success and on failure.
                std::unique_ptr<std::shared_ptr<Request>> request(
                    static_cast<std::shared_ptr<Request>*>(data));
                GError* error = nullptr;
                if (!webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source),
                                                              result, &error))
                    (*request)->error = error->message;
                g_clear_error(&error);
                (*request)->part_done();
            },
            new std::shared_ptr<Request>(request));
    }

    std::string current_;
    Gtk::Box box_;
    Gtk::Notebook pages_;
    Gtk::Entry home_;
    Gtk::Entry search_;
    Gtk::SpinButton days_;
    Gtk::Label status_;
    Gtk::TextView trusted_;
    Gtk::TextView restricted_;
    Gtk::CheckButton offline_;
    Gtk::ButtonBox buttons_;
    Gtk::Button cancel_;
    Gtk::Button ok_;
    // True while the window exists. Requests copy the pointer, not the value, so they see the
    // destructor's change.
    std::shared_ptr<bool> alive_;
};

} // namespace

// When a window is already open it is just brought forward: its fields keep unsaved edits, and the
// new current_address is not taken over. The parent may be null, which leaves the window without
// one.
void show_internet_options(const std::string& current_address, GtkWindow* parent) {
    if (open_window) {
        open_window->present();
        return;
    }
    auto* window = new OptionsWindow(current_address);
    if (parent)
        gtk_window_set_transient_for(GTK_WINDOW(window->gobj()), parent);
    own_window(window);
}

} // namespace platform
