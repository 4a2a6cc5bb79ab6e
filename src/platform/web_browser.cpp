/*
 * Wraps a WebKit web view as a browser object with navigation methods, state queries and events.
 * attach_view() builds the view, its script channel and its content manager, and connects their
 * signals to ViewEvents, which updates the browser's state and raises its events. Methods such as
 * Navigate() start work in WebKit and return; the outcome arrives later through those signals. An
 * event handler may close the browser or drop its last reference, so code that goes on after an
 * event holds a reference or tests for the view again. detach_view() undoes attach_view() and must
 * run before the browser's memory goes, because the signals carry a plain pointer to it.
 */
#include "web_browser.h"

#include "address.h"
#include "charset.h"
#include "command_target.h"
#include "errors.h"
#include "guarded.h"
#include "settings.h"
#include "web_context.h"

#include <glibmm/main.h>

#include <cmath>

namespace platform {
namespace {

// Created on the first call and kept for the life of the process, so browsers share one value.
const std::string& message_secret() {
    // Messages from frames must carry it; page scripts never see our world, so never see it.
    static const std::string secret = [] {
        g_autofree char* uuid = g_uuid_string_random();
        return std::string(uuid);
    }();
    return secret;
}

// Only the frame reporter goes into every document; the document model's library is loaded into
// a document on its first call, so pages that are never inspected do not pay for it.
std::string user_script_source(const std::string& secret) {
    // dump() writes the secret as a quoted string literal, so the script has the form
    // source("...") and calls the reporter at once with the secret as its argument.
    return frame_reporter_source() + "(" + Json(secret).dump() + ");\n";
}

std::string escape_markup(const std::string& text) {
    g_autofree char* escaped = g_markup_escape_text(text.c_str(), -1);
    return escaped;
}

// The texts may come from a page's address or from an error message, so they are escaped before
// they enter the markup: "<b>" is shown as typed instead of becoming an element.
std::string error_page(const std::string& title, const std::string& address,
                       const std::string& detail) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + escape_markup(title) +
           "</title></head><body style=\"font-family:sans-serif;margin:3em\"><h1>" +
           escape_markup(title) + "</h1><p>" + escape_markup(address) + "</p><p>" +
           escape_markup(detail) + "</p></body></html>";
}

// GLib returns the scheme in lower case, so the list must be lower case too; "HTTP" in an address
// matches "http". Text without a scheme matches nothing.
bool scheme_is(const std::string& uri, std::initializer_list<const char*> schemes) {
    const char* scheme = g_uri_peek_scheme(uri.c_str());
    if (!scheme)
        return false;
    for (const char* s : schemes)
        if (g_str_equal(scheme, s))
            return true;
    return false;
}

// An empty type means that no response type is known, as Document() passes when there is no
// response; it counts as HTML.
bool is_html_type(const std::string& type) {
    return type.empty() || type == "text/html" || type == "application/xhtml+xml";
}

} // namespace

// WebKit's signals, forwarded to the browser's events.
struct ViewEvents {
    // The pointer is the one given to g_signal_connect in attach_view(); it holds no reference,
    // which is why several handlers take a shared one before raising events.
    static WebBrowser& self(gpointer data) { return *static_cast<WebBrowser*>(data); }

    static void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        guarded([&] {
            // An event handler may release the last outside reference; this one keeps the browser
            // alive until the switch is done.
            auto keep = self(data).shared_from_this();
            WebBrowser& b = *keep;
            const char* raw = webkit_web_view_get_uri(view);
            std::string uri = raw ? raw : "";
            switch (event) {
            case WEBKIT_LOAD_STARTED: {
                b.visits_.started();
                b.navigated_ = true;
                b.set_ready_state(READYSTATE_LOADING);
                // decide_policy() noted the address being navigated to; it is preferred to the
                // view's own address and cleared at once, so it serves a single load.
                std::string target = b.last_decided_uri_.empty() ? uri : b.last_decided_uri_;
                b.last_decided_uri_.clear();
                bool cancel = false;
                b.BeforeNavigate2(b, b.self_, target, 0, "", RequestExtras{}, cancel);
                // The handler may have closed the browser as well as cancelled, and then there is
                // no load left to stop.
                if (cancel && b.alive()) {
                    webkit_web_view_stop_loading(view);
                    return;
                }
                if (b.alive())
                    b.DownloadBegin(b);
                break;
            }
            case WEBKIT_LOAD_REDIRECTED:
                break;
            case WEBKIT_LOAD_COMMITTED:
                b.has_document_ = true;
                // title() ignores a title equal to the last one. Forgetting it here lets a new
                // page with the same title as the old one still raise TitleChange.
                b.last_title_.clear();
                b.last_decided_uri_.clear();
                b.set_ready_state(READYSTATE_INTERACTIVE);
                b.NavigateComplete2(b, b.self_, uri);
                if (b.alive())
                    b.report_command_state();
                break;
            case WEBKIT_LOAD_FINISHED:
                b.visits_.finished(uri, b.last_title_);
                // The state is set before the event, so a DocumentComplete handler that asks
                // ReadyState() already sees the page as complete.
                b.set_ready_state(READYSTATE_COMPLETE);
                if (b.alive())
                    b.DocumentComplete(b, b.self_, uri);
                if (b.alive())
                    b.DownloadComplete(b);
                break;
            }
        });
    }

    // Returning TRUE tells WebKit that the failure is handled, so it does not show its own error
    // page. The visit record hears failed(false) for each failure, and failed(true) as well when
    // one of our pages is about to be loaded.
    static gboolean load_failed(WebKitWebView* view, WebKitLoadEvent, const char* uri,
                                GError* error, gpointer data) {
        self(data).visits_.failed(false);
        // A stop, or a response handed to a download, shows nothing; other failures get a page
        // of ours instead of the engine's, in the failed address's place.
        if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
            g_error_matches(error, WEBKIT_POLICY_ERROR,
                            WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
            return TRUE;
        std::string address = uri ? uri : "";
        std::string page =
            is_offline() && needs_network(address)
                ? offline_page(address)
                : error_page("This page could not be loaded", address, error ? error->message : "");
        self(data).visits_.failed(true);
        // Passing the failed address as the content address keeps it as the view's location, so a
        // refresh tries that address again instead of the error text.
        webkit_web_view_load_alternate_html(view, page.c_str(), uri, uri);
        return TRUE;
    }

    static void progress(WebKitWebView* view, GParamSpec*, gpointer data) {
        guarded([&] {
            WebBrowser& b = self(data);
            // The property can also change when no load is running; such changes are not progress.
            if (!webkit_web_view_is_loading(view))
                return;
            double p = webkit_web_view_get_estimated_load_progress(view);
            // WebKit's fraction from 0 to 1 becomes a whole number out of 10000: 0.25 is reported
            // as 2500.
            b.ProgressChange(b, std::lround(p * 10000), 10000);
        });
    }

    // Empty and repeated titles raise no event. The new title is stored before the event, so
    // LocationName() already returns it inside the handler.
    static void title(WebKitWebView* view, GParamSpec*, gpointer data) {
        guarded([&] {
            WebBrowser& b = self(data);
            const char* t = webkit_web_view_get_title(view);
            if (!t || !*t || b.last_title_ == t)
                return;
            b.last_title_ = t;
            b.visits_.title_changed(b.last_title_);
            b.TitleChange(b, b.last_title_);
        });
    }

    static void mouse_target(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer data) {
        guarded([&] {
            WebBrowser& b = self(data);
            // Stays empty when the pointer is not over a link, so leaving a link clears the status
            // text.
            std::string text;
            if (webkit_hit_test_result_context_is_link(hit))
                text = webkit_hit_test_result_get_link_uri(hit);
            b.StatusTextChange(b, text);
        });
    }

    static void history_changed(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer,
                                gpointer data) {
        guarded([&] { self(data).report_command_state(); });
    }

    // The NewWindow2 handler supplies the browser for the new window, and its view is rebuilt as
    // one related to the opener. A null result opens no window; that happens on a cancel, without
    // a usable target, when the opener was closed meanwhile, or when the target has already
    // navigated.
    static GtkWidget* create(WebKitWebView* view, WebKitNavigationAction*, gpointer data) {
        // Nothing here may wait for the page: its web process is blocked until we return.
        GtkWidget* result = nullptr;
        guarded([&] {
            auto keep = self(data).shared_from_this();
            WebBrowser& b = *keep;
            std::shared_ptr<WebBrowser> target;
            bool cancel = false;
            b.NewWindow2(b, target, cancel);
            if (cancel || !target || !target->alive() || !b.alive())
                return;
            result = GTK_WIDGET(target->adopt_related_view(view));
        });
        return result;
    }

    static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer data) {
        // Decisions about new windows and responses are left to WebKit's default handling.
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
            return FALSE;
        WebBrowser& b = self(data);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (webkit_navigation_action_get_mouse_button(action) == 2 &&
            webkit_navigation_action_get_navigation_type(action) ==
                WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
            // A middle click asks for a new window, as in every browser, not for this one.
            webkit_policy_decision_ignore(decision);
            b.request_window_for(uri);
            return TRUE;
        }
        // Kept for load_changed(), which reports it in BeforeNavigate2. Returning FALSE lets
        // WebKit go on with the navigation.
        b.last_decided_uri_ = uri;
        return FALSE;
    }

    static void close(WebKitWebView*, gpointer data) {
        guarded([&] {
            auto keep = self(data).shared_from_this();
            keep->WindowClosing(*keep);
        });
    }

    // State is settled before any error page is loaded: the dead document is dropped, script calls
    // in progress end, and a wait for the ready state is released. Without this, such waits would
    // depend on a process that is gone.
    static void process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                   gpointer data) {
        guarded([&] {
            WebBrowser& b = self(data);
            b.has_document_ = false;
            b.channel_->interrupt();
            b.set_ready_state(READYSTATE_COMPLETE);
            // An ending requested through the API is deliberate, so it gets no error page.
            if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
                b.visits_.failed(true);
                const char* raw = webkit_web_view_get_uri(view);
                std::string uri = raw ? raw : "";
                std::string page = error_page("This page stopped working", uri,
                                              "Its web process ended. Refresh to load it again.");
                webkit_web_view_load_alternate_html(view, page.c_str(), uri.c_str(), uri.c_str());
            }
        });
    }

    // Reports the loading of a subframe as DocumentComplete. A message must be a string of JSON
    // carrying this browser's secret, with "kind" equal to "load" and "top" equal to false; others
    // are dropped silently. The top document is left out because load_changed() reports it.
    static void frame_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                              gpointer data) {
        guarded([&] {
            auto keep = self(data).shared_from_this();
            WebBrowser& b = *keep;
            JSCValue* value = webkit_javascript_result_get_js_value(result);
            if (!jsc_value_is_string(value))
                return;
            g_autofree char* text = jsc_value_to_string(value);
            Json message;
            try {
                message = Json::parse(text);
            } catch (const Error&) {
                return;
            }
            if (!message["secret"].is_string() || message["secret"].as_string() != b.secret_)
                return;
            if (message["kind"].is_string() && message["kind"].as_string() == "load" &&
                message["top"].is_bool() && !message["top"].as_bool()) {
                // A missing name or address becomes an empty string, so
                // {"kind":"load","top":false} with the right secret still raises the event.
                std::string name = message["name"].is_string() ? message["name"].as_string() : "";
                std::string url = message["url"].is_string() ? message["url"].as_string() : "";
                FrameDispatch frame(name, url);
                b.DocumentComplete(b, frame, url);
            }
        });
    }
};

// Built in two steps because weak_from_this() and shared_from_this() work only once a shared_ptr
// owns the object, which is not yet so in the constructor.
std::shared_ptr<WebBrowser> WebBrowser::create() {
    std::shared_ptr<WebBrowser> browser(new WebBrowser());
    browser->initialize();
    return browser;
}

WebBrowser::WebBrowser() : frame_(Gtk::ORIENTATION_VERTICAL), secret_(message_secret()) {
    frame_.show();
}

// Safe to reach after an explicit Close(), since detach_view() returns at once without a view.
WebBrowser::~WebBrowser() {
    Close();
}

// Builds a view and connects it; the content manager comes first because WebKit accepts one only
// while the view is being constructed. With an opener the new view is related to it and takes its
// context from there; otherwise the shared context is given.
void WebBrowser::attach_view(WebKitWebView* opener) {
    content_ = GObjectPtr<WebKitUserContentManager>(webkit_user_content_manager_new());
    webkit_user_content_manager_register_script_message_handler_in_world(content_.get(), "zelvane",
                                                                         kScriptWorld);
    std::string source = user_script_source(secret_);
    // Injected at document start and into frames too, in the private world where the message
    // handler is registered; in another world the script would not find that handler.
    g_autoptr(WebKitUserScript) script = webkit_user_script_new_for_world(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kScriptWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_.get(), script);
    // Offline, nothing may leave the view, not even its first request.
    offline_.emplace(content_.get());

    GtkWidget* widget =
        opener ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, "settings",
                                         shared_web_settings(), "user-content-manager",
                                         content_.get(), nullptr))
               : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shared_web_context(),
                                         "settings", shared_web_settings(), "user-content-manager",
                                         content_.get(), nullptr));
    view_ = GObjectPtr<WebKitWebView>::ref(WEBKIT_WEB_VIEW(widget));
    channel_ = std::make_shared<ScriptChannel>(view_.get());

    // The ids go into one list although the signals belong to three objects: the view, its history
    // list and the content manager. detach_view() needs them to disconnect.
    auto connect = [this](gpointer instance, const char* signal, GCallback callback) {
        handlers_.push_back(g_signal_connect(instance, signal, callback, this));
    };
    GObject* v = G_OBJECT(view_.get());
    connect(v, "load-changed", G_CALLBACK(ViewEvents::load_changed));
    connect(v, "load-failed", G_CALLBACK(ViewEvents::load_failed));
    connect(v, "notify::estimated-load-progress", G_CALLBACK(ViewEvents::progress));
    connect(v, "notify::title", G_CALLBACK(ViewEvents::title));
    connect(v, "mouse-target-changed", G_CALLBACK(ViewEvents::mouse_target));
    connect(v, "create", G_CALLBACK(ViewEvents::create));
    connect(v, "decide-policy", G_CALLBACK(ViewEvents::decide_policy));
    connect(v, "close", G_CALLBACK(ViewEvents::close));
    connect(v, "web-process-terminated", G_CALLBACK(ViewEvents::process_terminated));
    connect(webkit_web_view_get_back_forward_list(view_.get()), "changed",
            G_CALLBACK(ViewEvents::history_changed));
    connect(content_.get(), "script-message-received::zelvane",
            G_CALLBACK(ViewEvents::frame_message));

    gtk_box_pack_start(GTK_BOX(frame_.gobj()), widget, TRUE, TRUE, 0);
    gtk_widget_show(widget);
}

// Takes the view apart in a fixed order: end the script calls, disconnect the signals, destroy the
// widget, then drop what the view was using. A second call does nothing.
void WebBrowser::detach_view() {
    if (!view_)
        return;
    channel_->close();
    // Fetched while the view still exists, since the list belongs to it.
    GObject* list = G_OBJECT(webkit_web_view_get_back_forward_list(view_.get()));
    // An id does not say which object it came from, so each of the three is asked in turn.
    for (gulong id : handlers_) {
        if (g_signal_handler_is_connected(view_.get(), id))
            g_signal_handler_disconnect(view_.get(), id);
        else if (g_signal_handler_is_connected(list, id))
            g_signal_handler_disconnect(list, id);
        else if (g_signal_handler_is_connected(content_.get(), id))
            g_signal_handler_disconnect(content_.get(), id);
    }
    handlers_.clear();
    // Emptying view_ before the widget is destroyed means that code run by the destruction finds
    // the browser already without a view.
    GObjectPtr<WebKitWebView> view = std::move(view_);
    gtk_widget_destroy(GTK_WIDGET(view.get()));
    // The offline guard was built on the content manager, so it goes first.
    offline_.reset();
    content_.reset();
    has_document_ = false;
    ready_state_ = READYSTATE_COMPLETE;
}

void WebBrowser::Close() {
    detach_view();
    // frame_ is a member of this object and must not stay in a container that may outlive it.
    if (Gtk::Container* parent = frame_.get_parent())
        parent->remove(frame_);
}

// Replaces the unused view with one related to the opener, because the relation can be set only at
// construction. A browser that has already navigated is refused, as the swap would lose its page;
// navigated_ is then set, so a second adoption fails too.
WebKitWebView* WebBrowser::adopt_related_view(WebKitWebView* opener) {
    if (navigated_)
        return nullptr;
    detach_view();
    attach_view(opener);
    navigated_ = true;
    return view_.get();
}

// Used for middle clicks. Here the target is told to navigate, while in ViewEvents::create WebKit
// itself loads the returned view. The weak pointer lets the browser go away before the idle call
// runs.
void WebBrowser::request_window_for(const std::string& uri) {
    // Handled after the policy decision has returned, since the handler may wait.
    std::weak_ptr<WebBrowser> weak = weak_from_this();
    Glib::signal_idle().connect_once([weak, uri] {
        auto b = weak.lock();
        if (!b || !b->alive())
            return;
        std::shared_ptr<WebBrowser> target;
        bool cancel = false;
        guarded([&] {
            b->NewWindow2(*b, target, cancel);
            if (!cancel && target && target->alive())
                target->Navigate(uri);
        });
    });
}

void WebBrowser::set_ready_state(int state) {
    ready_state_ = state;
    // A wait sleeping on this browser tests its condition again.
    g_main_context_wakeup(nullptr);
}

// Raises an event only when a value differs from the one last reported. After the first link is
// followed, back turns true and forward stays false, so one event is sent. Each value is stored
// before its event, so a nested call does not repeat it.
void WebBrowser::report_command_state() {
    if (!view_)
        return;
    bool forward = webkit_web_view_can_go_forward(view_.get());
    bool back = webkit_web_view_can_go_back(view_.get());
    if (forward != last_can_go_forward_) {
        last_can_go_forward_ = forward;
        CommandStateChange(*this, CSC_NAVIGATEFORWARD, forward);
    }
    // The forward event's handler may have closed the browser, so the view is tested again.
    if (back != last_can_go_back_ && view_) {
        last_can_go_back_ = back;
        CommandStateChange(*this, CSC_NAVIGATEBACK, back);
    }
}

// There is a document from the moment a load commits until the web process ends or the view is
// detached. The result shares the script channel but refers to the browser weakly, so holding a
// document does not keep the browser alive.
std::optional<platform::Document> WebBrowser::Document() const {
    if (!view_ || !has_document_)
        return std::nullopt;
    std::string type;
    if (WebKitWebResource* resource = webkit_web_view_get_main_resource(view_.get()))
        if (WebKitURIResponse* response = webkit_web_resource_get_response(resource))
            if (const char* mime = webkit_uri_response_get_mime_type(response))
                type = mime;
    return platform::Document(channel_, is_html_type(type), type, weak_from_this());
}

std::string WebBrowser::LocationURL() const {
    if (!view_)
        return {};
    const char* uri = webkit_web_view_get_uri(view_.get());
    return uri ? uri : "";
}

// For a local file this is its decoded path, with %20 turned back into a space, which callers can
// use as a file name. Otherwise it is the title, or the address while there is no title.
std::string WebBrowser::LocationName() const {
    std::string url = LocationURL();
    if (scheme_is(url, {"file"})) {
        g_autofree char* path = g_filename_from_uri(url.c_str(), nullptr, nullptr);
        if (path)
            return path;
    }
    return last_title_.empty() ? url : last_title_;
}

bool WebBrowser::Busy() const {
    return view_ && webkit_web_view_is_loading(view_.get());
}

// Without a view the answer is complete, so a wait for loading to end does not hang on a closed
// browser.
int WebBrowser::ReadyState() const {
    return view_ ? ready_state_ : READYSTATE_COMPLETE;
}

bool WebBrowser::Visible() const {
    return frame_.get_visible();
}

void WebBrowser::set_Visible(bool visible) {
    frame_.set_visible(visible);
}

// The address is completed and checked before any state changes, so a refused one leaves the
// browser as it was.
void WebBrowser::Navigate(const std::string& url, long flags) {
    if (!view_)
        throw BrowserGone();
    std::string address = fix_up_address(url);
    if (address.empty())
        throw Error("The address is empty");
    if (!g_uri_is_valid(address.c_str(), G_URI_FLAGS_PARSE_RELAXED, nullptr))
        throw Error("The address is not valid: " + address);
    navigated_ = true;
    // An address left from an earlier decision must not be reported for this load.
    last_decided_uri_.clear();
    // Set now instead of when WebKit signals the start; otherwise a wait begun right after this
    // call would see the old page's complete state and end at once.
    set_ready_state(READYSTATE_LOADING);
    // WebKit has no load that replaces the current history entry; location.replace() does, from
    // our script world, where the page and the target allow a scripted navigation.
    if ((flags & navNoHistory) && has_document_ && scheme_is(address, {"http", "https"}) &&
        scheme_is(LocationURL(), {"http", "https", "zelvane"})) {
        // Carries what the callback needs after this function has returned. The browser is held
        // weakly, as it may be closed before the answer comes.
        struct Request {
            std::weak_ptr<WebBrowser> browser;
            std::string address;
        };
        // The address travels as the argument "u", not as part of the script text, so quotes in it
        // need no escaping.
        g_autoptr(GVariant) arguments = single_argument("u", address);
        webkit_web_view_call_async_javascript_function(
            view_.get(), "location.replace(u);", -1, arguments, kScriptWorld, nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                // Takes ownership of the request made below, so it is freed on either way out.
                std::unique_ptr<Request> request(static_cast<Request*>(data));
                g_autoptr(GError) error = nullptr;
                GObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(
                    WEBKIT_WEB_VIEW(source), result, &error));
                if (!error)
                    return;
                // The page refused the scripted navigation: load the address plainly instead.
                auto b = request->browser.lock();
                if (b && b->alive())
                    webkit_web_view_load_uri(b->view_.get(), request->address.c_str());
            },
            new Request{weak_from_this(), address});
        return;
    }
    webkit_web_view_load_uri(view_.get(), address.c_str());
}

// Having no earlier entry is an error for the caller, the same as having no view;
// CommandStateChange tells when going back is possible.
void WebBrowser::GoBack() {
    if (!view_ || !webkit_web_view_can_go_back(view_.get()))
        throw Error("Unspecified error");
    webkit_web_view_go_back(view_.get());
}

void WebBrowser::GoForward() {
    if (!view_ || !webkit_web_view_can_go_forward(view_.get()))
        throw Error("Unspecified error");
    webkit_web_view_go_forward(view_.get());
}

void WebBrowser::GoHome() {
    Navigate(settings().home_page);
}

void WebBrowser::Stop() {
    if (!view_)
        throw BrowserGone();
    webkit_web_view_stop_loading(view_.get());
}

void WebBrowser::Refresh() {
    Refresh2(std::nullopt);
}

// Without a level, or with one not handled here, this is a plain reload. REFRESH_COMPLETELY
// bypasses the cache. A browser that has never navigated has nothing to reload and returns
// silently.
void WebBrowser::Refresh2(std::optional<int> level) {
    if (!view_)
        throw BrowserGone();
    if (!navigated_)
        return;
    // When apply_written_charset() returns true it has taken over the refresh; when it returns
    // false, the ordinary reload below runs instead.
    if (level && *level == REFRESH_CHARSET && apply_written_charset(view_.get(), *channel_)) {
        set_ready_state(READYSTATE_LOADING);
        return;
    }
    set_ready_state(READYSTATE_LOADING);
    if (level && *level == REFRESH_COMPLETELY)
        webkit_web_view_reload_bypass_cache(view_.get());
    else
        webkit_web_view_reload(view_.get());
}

int WebBrowser::QueryStatusWB(int command) const {
    return query_control_command(*this, command);
}

// A failed result code becomes an Error with its description, so callers handle exceptions instead
// of codes; otherwise the command's output is returned.
Json WebBrowser::ExecWB(int command, int option, const Json& input) {
    if (!view_)
        throw BrowserGone();
    Json output;
    HRESULT result =
        exec_control_command(*this, command, static_cast<unsigned>(option), input, output);
    if (failed(result))
        throw Error(describe_result(result));
    return output;
}

} // namespace platform
