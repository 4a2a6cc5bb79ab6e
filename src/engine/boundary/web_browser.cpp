#include "engine/web_browser.h"
#include "engine/web_view.h"

#include "base/errors.h"
#include "base/gobject_ptr.h"
#include "base/guarded.h"
#include "base/main_loop.h"
#include "base/settings.h"
#include "base/signal_handler.h"
#include "engine/address.h"
#include "engine/command_table.h"
#include "engine/downloads.h"
#include "engine/offline_mode.h"
#include "engine/script_channel.h"
#include "engine/web_context.h"

#include "charset.h"
#include "page_commands.h"
#include "script_dialog_bar.h"
#include "url_cache_recorder.h"

#include <glibmm/main.h>

#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

namespace platform {
namespace {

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
    return frame_reporter_source() + "(" + Json(secret).dump() + ");\n";
}

constexpr const char* kRestrictedPort = "Not allowed to use restricted network port";

// A response that carries what was asked for: a success over HTTP, or any answer of another
// scheme (a local file has no status). An error's body is not a file the user wanted.
bool answered_with_content(WebKitURIResponse* response) {
    if (!response)
        return false;
    if (!is_web_address(webkit_uri_response_get_uri(response)))
        return true;
    const guint status = webkit_uri_response_get_status_code(response);
    return status >= 200 && status <= 299 && status != 204 && status != 205;
}

std::string escape_markup(const std::string& text) {
    g_autofree char* escaped = g_markup_escape_text(text.c_str(), -1);
    return escaped;
}

std::string error_page(const std::string& title, const std::string& address,
                       const std::string& detail) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + escape_markup(title) +
           "</title></head><body style=\"font-family:sans-serif;margin:3em\"><h1>" +
           escape_markup(title) + "</h1><p>" + escape_markup(address) + "</p><p>" +
           escape_markup(detail) + "</p></body></html>";
}

bool scheme_is(const std::string& uri, std::initializer_list<const char*> schemes) {
    const char* scheme = g_uri_peek_scheme(uri.c_str());
    if (!scheme)
        return false;
    for (const char* s : schemes)
        if (g_str_equal(scheme, s))
            return true;
    return false;
}

// The engine shows text, images and media inside an HTML document it makes for them; only XML
// documents (SVG among them) and PDF are documents of another kind.
bool is_html_type(const std::string& type) {
    if (type == "application/xhtml+xml")
        return true;
    auto ends_with = [&](std::string_view suffix) {
        return type.size() >= suffix.size() &&
               type.compare(type.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    return !(type == "application/pdf" || type == "text/xml" || type == "application/xml" ||
             ends_with("+xml"));
}

// Addresses the engine has a loader for; it fails slowly, or not at all, on others.
bool engine_loads(const std::string& uri) {
    return scheme_is(uri, {"http", "https", "file", "about", "data", "blob", "zelvane"});
}

std::string uri_of(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    return uri ? uri : "";
}

std::string without_fragment(const std::string& uri) {
    return uri.substr(0, uri.find('#'));
}

// Whether a navigation to target stays within the document at `shown`, so that the engine loads
// nothing: a new fragment of the same address, or (for history moves) any entry of it.
bool within_document(const std::string& target, const std::string& shown, bool fragment_needed) {
    if (shown.empty() || (fragment_needed && target.find('#') == std::string::npos))
        return false;
    return without_fragment(target) == without_fragment(shown);
}

// A navigation the program asked for that the page has neither started nor shown that it could
// (by running a script) this long after is held by a page that is stuck: its process is ended.
// A page that merely works hard answers well within it.
constexpr guint kGiveWayMs = 1000;
// A load that the page starts by itself this soon after its last load ended goes on with a chain
// of its own navigations; the chain ended when the page stays put for as long.
constexpr gint64 kChainGapMs = 500;

// The response of the document shown or being loaded, if it has come.
WebKitURIResponse* main_response(WebKitWebView* view) {
    WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
    return resource ? webkit_web_resource_get_response(resource) : nullptr;
}

} // namespace

// WebKit's signals, forwarded to the browser's events.
struct WebBrowser::Engine {
    GObjectPtr<WebKitWebView> view;
    GObjectPtr<WebKitUserContentManager> content;
    std::optional<OfflineBinding> offline;
    // Each kept with the object it was connected to: the view, its history, its content manager.
    std::vector<SignalHandler> handlers;
    std::unique_ptr<ScriptDialogBar> dialogs;
};

struct ViewEvents {
    static WebKitWebView* view_of(const WebBrowser& b) { return b.engine_->view.get(); }

    static WebBrowser& self(gpointer data) { return *static_cast<WebBrowser*>(data); }

    static void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        guarded([&] {
            auto keep = self(data).shared_from_this();
            WebBrowser& b = *keep;
            const char* raw = webkit_web_view_get_uri(view);
            std::string uri = raw ? raw : "";
            switch (event) {
            case WEBKIT_LOAD_STARTED: {
                if (b.stopped_ && b.asked_uri_.empty()) {
                    // Decided before the user's Stop, and started only now: Stop wins.
                    b.load_refused_ = true;
                    webkit_web_view_stop_loading(view);
                    return;
                }
                b.load_refused_ = false;
                b.loading_bytes_ = 0;
                b.response_decided_ = false;
                b.decided_unstarted_ = false;
                // A load the engine decided on before the program asked for another is not the
                // one asked for, unless a navigation was decided on since.
                b.older_load_ = !b.asked_uri_.empty() && b.older_decided_;
                if (!b.asked_uri_.empty() && !b.older_load_)
                    b.asked_started_ = true;
                // A load the page starts by itself right after its last one ended goes on
                // with a chain of its own navigations.
                b.chained_load_ = b.asked_uri_.empty() && !b.last_decision_by_user_ &&
                                  b.last_finished_ != 0 &&
                                  g_get_monotonic_time() - b.last_finished_ < kChainGapMs * 1000;
                b.chain_end_.disconnect();
                b.give_way_.disconnect();
                b.visits_.started();
                b.navigated_ = true;
                b.set_ready_state(READYSTATE_LOADING);
                std::string target = b.last_decided_uri_.empty() ? uri : b.last_decided_uri_;
                b.last_decided_uri_.clear();
                b.requested_uri_.clear();
                b.loading_uri_ = target;
                b.watch_load();
                bool cancel = false;
                b.BeforeNavigate2(b, b.self_, target, 0, "", RequestExtras{}, cancel);
                if (cancel && b.alive()) {
                    // Cancelled by the program: nothing is asked any more.
                    b.asked_uri_.clear();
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
                if (!b.asked_uri_.empty() && !b.asked_started_) {
                    // The document of a load that began before the program asked for another
                    // commits: the view already names the address asked for, and the page that
                    // commits may not overtake it.
                    if (!b.loading_uri_.empty())
                        uri = b.loading_uri_;
                } else {
                    b.asked_uri_.clear();
                    b.cut_off_uri_.clear();
                }
                b.document_uri_ = uri;
                b.has_document_ = true;
                b.shows_page_of_ours_ = b.page_of_ours_pending_;
                b.page_of_ours_pending_ = false;
                b.loading_uri_.clear();
                // Taken now: a later response that the engine hands to a download changes
                // the main resource, not the document shown.
                if (WebKitURIResponse* response = main_response(view)) {
                    const char* mime = webkit_uri_response_get_mime_type(response);
                    b.document_type_ = mime ? mime : "";
                    // What the response announced; 0 when it announced nothing.
                    b.loading_bytes_ =
                        static_cast<gint64>(webkit_uri_response_get_content_length(response));
                } else {
                    b.document_type_.clear();
                    b.loading_bytes_ = 0;
                }
                b.channel_->document_replaced();
                b.last_title_.clear();
                ++b.documents_;
                b.frame_loads_ = 0;
                b.last_decided_uri_.clear();
                b.set_ready_state(READYSTATE_INTERACTIVE);
                b.NavigateComplete2(b, b.self_, uri);
                // Both states after every navigation, so that a window showing another
                // browser's state before learns this one's.
                if (b.alive())
                    b.report_command_state(true);
                break;
            case WEBKIT_LOAD_FINISHED: {
                // Told by the page's process: it runs, whatever a call overdue meanwhile said.
                b.channel_->process_ran();
                b.channel_->settle(parse_allowance(static_cast<std::size_t>(b.loading_bytes_)));
                if (std::exchange(b.load_refused_, false)) {
                    b.loading_uri_.clear();
                    if (b.requested_uri_.empty())
                        b.set_ready_state(READYSTATE_COMPLETE);
                    return;
                }
                if (std::exchange(b.older_load_, false) && !b.asked_uri_.empty() &&
                    !b.asked_started_)
                    // A load decided on before the one asked for ended: inside the page's
                    // process it may have taken the place of the one asked for.
                    b.recover_asked_load();
                const unsigned document = b.documents_;
                b.visits_.finished(uri, b.last_title_);
                // Written once the handlers below have run, also when one of them threw: what
                // waits for the page does not wait for the disk.
                struct WriteVisit {
                    VisitRecorder& visits;
                    ~WriteVisit() { visits.write_finished(); }
                } write_visit{b.visits_};
                b.loading_uri_.clear();
                // The end of a load that a newer request replaced: the browser still waits
                // for that one.
                if (b.requested_uri_.empty())
                    b.set_ready_state(READYSTATE_COMPLETE);
                // Known before the handlers run: they may call into a page that navigates
                // away meanwhile, and fail.
                b.last_finished_ = g_get_monotonic_time();
                b.set_keeps_navigating(b.chained_load_);
                if (b.alive())
                    b.DocumentComplete(b, b.self_, uri);
                if (b.alive())
                    b.DownloadComplete(b);
                // Asked last: the handlers' own calls into the page go first.
                if (b.alive() && b.last_title_.empty() && b.documents_ == document)
                    b.name_untitled_page(uri);
                break;
            }
            }
        });
    }

    static gboolean load_failed(WebKitWebView* view, WebKitLoadEvent, const char* uri,
                                GError* error, gpointer data) {
        gboolean handled = TRUE;
        guarded([&] {
            WebBrowser& b = self(data);
            std::string address = uri ? uri : "";
            b.visits_.failed(false);
            const bool cancelled =
                g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED);
            // Before its response was decided on, a load interrupted "by a policy change" was
            // not handed to a download: another navigation took its place.
            const bool replaced =
                !b.response_decided_ &&
                g_error_matches(error, WEBKIT_POLICY_ERROR,
                                WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
            if (address == b.asked_uri_ && (cancelled || replaced) && b.asked_started_) {
                // Nothing of ours stops the load asked for without forgetting it first: the
                // page's own navigation, begun in its process, cut it off. Asked again once the
                // engine has ended the failed load: a load asked for inside this signal is named
                // by the view under the page's address, and the page's navigation would be let
                // through in its place.
                std::weak_ptr<WebBrowser> weak = b.weak_from_this();
                Glib::signal_idle().connect_once([weak, address] {
                    auto again = weak.lock();
                    if (again && again->alive() && again->asked_uri_ == address)
                        guarded([&] { again->ask_again(address); });
                });
                return;
            }
            if (address == b.asked_uri_)
                b.asked_uri_.clear();
            // A stop, or a response handed to a download, shows nothing; other failures get a
            // page of ours instead of the engine's, in the failed address's place.
            if (cancelled ||
                g_error_matches(error, WEBKIT_POLICY_ERROR,
                                WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
                return;
            std::string page = is_offline() && needs_network(address)
                                   ? offline_page(address)
                                   : error_page("This page could not be loaded", address,
                                                error ? error->message : "");
            b.visits_.failed(true);
            b.page_of_ours_pending_ = true;
            webkit_web_view_load_alternate_html(view, page.c_str(), uri, uri);
            b.asked_for(uri_of(view));
        });
        return handled;
    }

    static void progress(WebKitWebView* view, GParamSpec*, gpointer data) {
        guarded([&] {
            WebBrowser& b = self(data);
            if (!webkit_web_view_is_loading(view))
                return;
            double p = webkit_web_view_get_estimated_load_progress(view);
            b.ProgressChange(b, std::lround(p * 10000), 10000);
        });
    }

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
            std::string text;
            if (webkit_hit_test_result_context_is_link(hit))
                text = webkit_hit_test_result_get_link_uri(hit);
            b.StatusTextChange(b, text);
        });
    }

    static void history_changed(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer,
                                gpointer data) {
        guarded([&] {
            // The window's handlers may wait: the browser stays alive meanwhile.
            auto keep = self(data).shared_from_this();
            keep->report_command_state(false);
        });
    }

    static GtkWidget* create(WebKitWebView*, WebKitNavigationAction*, gpointer data) {
        // Nothing here may wait for the page: its web process is blocked until we return.
        NoWaitScope no_wait("the new-window handler");
        GtkWidget* result = nullptr;
        guarded([&] {
            auto keep = self(data).shared_from_this();
            WebBrowser& b = *keep;
            if (!b.take_window_permit())
                return;
            std::shared_ptr<WebBrowser> target;
            bool cancel = false;
            b.NewWindow2(b, target, cancel);
            if (cancel || !target || !target->alive() || !b.alive())
                return;
            if (target->adopt_related_view(b))
                result = GTK_WIDGET(target->engine_->view.get());
        });
        return result;
    }

    static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer data) {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            const bool page =
                webkit_response_policy_decision_is_main_frame_main_resource(response_decision);
            if (page)
                self(data).response_decided_ = true;
            // A page the engine cannot show is downloaded, as in every browser: left to the
            // engine, a file the server sends without naming it an attachment (a program, an
            // archive) is dropped without a word. A frame's is left to the engine: a page of
            // many frames does not fill the Downloads folder.
            if (page &&
                !webkit_response_policy_decision_is_mime_type_supported(response_decision) &&
                answered_with_content(
                    webkit_response_policy_decision_get_response(response_decision))) {
                webkit_policy_decision_download(decision);
                return TRUE;
            }
            return FALSE;
        }
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
            return FALSE;
        NoWaitScope no_wait("the navigation policy handler");
        gboolean handled = FALSE;
        guarded([&] {
            WebBrowser& b = self(data);
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            std::string uri =
                webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            const WebKitNavigationType navigation =
                webkit_navigation_action_get_navigation_type(action);
            if (webkit_navigation_action_get_mouse_button(action) == 2 &&
                navigation == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
                // A middle click asks for a new window, as in every browser, not for this one;
                // a page's own middle clicks, without the user's, ask for nothing.
                webkit_policy_decision_ignore(decision);
                handled = TRUE;
                if (b.take_window_permit())
                    b.request_window_for(uri);
                return;
            }
            const bool by_user = webkit_navigation_action_is_user_gesture(action) != FALSE;
            if (b.refuses_navigation(
                    {.uri = uri,
                     .by_user = by_user,
                     .redirect = webkit_navigation_action_is_redirect(action) != FALSE,
                     .back_forward = navigation == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD})) {
                webkit_policy_decision_ignore(decision);
                handled = TRUE;
                if (!b.asked_uri_.empty() && !b.asked_started_)
                    b.recover_asked_load();
                return;
            }
            b.last_decided_uri_ = uri;
            b.last_decision_by_user_ = by_user;
            b.decided_unstarted_ = true;
            b.older_decided_ = false;
        });
        return handled;
    }

    static void close(WebKitWebView*, gpointer data) {
        guarded([&] {
            auto keep = self(data).shared_from_this();
            keep->WindowClosing(*keep);
        });
    }

    static void process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                   gpointer data) {
        guarded([&] {
            WebBrowser& b = self(data);
            std::string address = b.current_address();
            b.engine_->dialogs->dismiss();
            b.has_document_ = false;
            b.document_uri_.clear();
            b.loading_uri_.clear();
            b.channel_->interrupt();
            if (b.requested_uri_.empty())
                b.set_ready_state(READYSTATE_COMPLETE);
            if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
                b.visits_.failed(true);
                b.requested_uri_.clear();
                b.show_page_of_ours("This page stopped working", address,
                                    "Its web process ended. Refresh to load it again.");
            }
        });
    }

    static void responsiveness(WebKitWebView*, GParamSpec*, gpointer data) {
        guarded([&] { self(data).answering_changed(); });
    }

    static gboolean user_input(GtkWidget*, GdkEvent* event, gpointer data) {
        // What the user does in the page may open one window; a page that asks for more, or
        // asks by itself, gets none.
        bool activates = event->type == GDK_BUTTON_PRESS;
        if (event->type == GDK_KEY_PRESS) {
            guint key = reinterpret_cast<GdkEventKey*>(event)->keyval;
            activates = key == GDK_KEY_Return || key == GDK_KEY_KP_Enter || key == GDK_KEY_space;
        }
        if (activates)
            self(data).window_permit_ = true;
        return FALSE;
    }

    static gboolean script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
        // Shown without a nested loop: the page waits for its answer, the program does not.
        guarded([&] { self(data).engine_->dialogs->show(dialog); });
        return TRUE;
    }

    // Our web process module says that it is at work on a long request of ours (a walk of many
    // frames). Page scripts cannot send these messages.
    static gboolean module_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
        if (!g_str_equal(webkit_user_message_get_name(message), "zelvane.working"))
            return FALSE;
        self(data).channel_->working();
        return TRUE;
    }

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
            if (message["kind"].is_string() && message["kind"].as_string() == "working") {
                b.channel_->working();
                return;
            }
            if (message["kind"].is_string() && message["kind"].as_string() == "load" &&
                message["top"].is_bool() && !message["top"].as_bool()) {
                if (b.frame_loads_ >= b.frame_loads_reported)
                    return;
                ++b.frame_loads_;
                std::string name = message["name"].is_string() ? message["name"].as_string() : "";
                std::string url = message["url"].is_string() ? message["url"].as_string() : "";
                FrameDispatch frame(name, url, b.frame_loads_ == b.frame_loads_reported);
                b.DocumentComplete(b, frame, url);
            }
        });
    }
};

std::shared_ptr<WebBrowser> WebBrowser::create() {
    std::shared_ptr<WebBrowser> browser(new WebBrowser());
    browser->initialize();
    return browser;
}

WebBrowser::WebBrowser()
    : frame_(Gtk::ORIENTATION_VERTICAL), engine_(std::make_unique<Engine>()),
      secret_(message_secret()) {
    // The control's own commands go into the table that ExecWB dispatches through, once.
    static const bool own_commands [[maybe_unused]] = (register_commands(page_commands()), true);
    engine_->dialogs = std::make_unique<ScriptDialogBar>(frame_);
    frame_.show();
    engine_->dialogs->on_open_changed = [this](bool open) {
        if (channel_)
            channel_->set_dialog_open(open);
    };
}

WebKitWebView* web_view_of(const WebBrowser& browser) {
    return ViewEvents::view_of(browser);
}

bool WebBrowser::alive() const {
    return static_cast<bool>(engine_->view);
}

void WebBrowser::SendKeyToPage(GdkEvent* event) {
    if (engine_->view)
        gtk_widget_event(GTK_WIDGET(engine_->view.get()), event);
}

void WebBrowser::FocusPageEdge(bool last) {
    channel_->call("focusEdge", Json(Json::Object{{"last", Json(last)}}));
}

WebBrowser::~WebBrowser() {
    Close();
}

void WebBrowser::attach_view(const WebBrowser* opener_browser) {
    WebKitWebView* opener = opener_browser ? opener_browser->engine_->view.get() : nullptr;
    engine_->content = GObjectPtr<WebKitUserContentManager>(webkit_user_content_manager_new());
    webkit_user_content_manager_register_script_message_handler_in_world(engine_->content.get(),
                                                                         "zelvane", kScriptWorld);
    std::string source = user_script_source(secret_);
    g_autoptr(WebKitUserScript) script = webkit_user_script_new_for_world(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kScriptWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(engine_->content.get(), script);
    // Offline, nothing may leave the view, not even its first request.
    engine_->offline.emplace(engine_->content.get());
    // Whatever the view downloads goes where Downloads puts it, from its first response on.
    Downloads::instance();

    GtkWidget* widget =
        opener ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, "settings",
                                         shared_web_settings(), "user-content-manager",
                                         engine_->content.get(), nullptr))
               : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shared_web_context(),
                                         "settings", shared_web_settings(), "user-content-manager",
                                         engine_->content.get(), nullptr));
    engine_->view = GObjectPtr<WebKitWebView>::ref(WEBKIT_WEB_VIEW(widget));
    channel_ = std::make_shared<ScriptChannel>(engine_->view.get());
    channel_->on_answering_changed = [this] { guarded([this] { answering_changed(); }); };

    auto connect = [this](gpointer instance, const char* signal, GCallback callback) {
        engine_->handlers.push_back(SignalHandler::connect(instance, signal, callback, this));
    };
    GObject* v = G_OBJECT(engine_->view.get());
    connect(v, "load-changed", G_CALLBACK(ViewEvents::load_changed));
    connect(v, "load-failed", G_CALLBACK(ViewEvents::load_failed));
    connect(v, "notify::estimated-load-progress", G_CALLBACK(ViewEvents::progress));
    connect(v, "notify::title", G_CALLBACK(ViewEvents::title));
    connect(v, "mouse-target-changed", G_CALLBACK(ViewEvents::mouse_target));
    connect(v, "create", G_CALLBACK(ViewEvents::create));
    connect(v, "decide-policy", G_CALLBACK(ViewEvents::decide_policy));
    connect(v, "close", G_CALLBACK(ViewEvents::close));
    connect(v, "web-process-terminated", G_CALLBACK(ViewEvents::process_terminated));
    connect(v, "notify::is-web-process-responsive", G_CALLBACK(ViewEvents::responsiveness));
    connect(v, "script-dialog", G_CALLBACK(ViewEvents::script_dialog));
    connect(v, "user-message-received", G_CALLBACK(ViewEvents::module_message));
    connect(v, "button-press-event", G_CALLBACK(ViewEvents::user_input));
    connect(v, "key-press-event", G_CALLBACK(ViewEvents::user_input));
    connect(v, "resource-load-started", G_CALLBACK(record_in_url_cache));
    connect(webkit_web_view_get_back_forward_list(engine_->view.get()), "changed",
            G_CALLBACK(ViewEvents::history_changed));
    connect(engine_->content.get(), "script-message-received::zelvane",
            G_CALLBACK(ViewEvents::frame_message));

    gtk_box_pack_start(GTK_BOX(frame_.gobj()), widget, TRUE, TRUE, 0);
    gtk_widget_show(widget);
}

void WebBrowser::detach_view(bool end_process) {
    if (!engine_->view)
        return;
    // A page that does not answer does not take its process's end from its view either: it would
    // spin on in its process for good, after the program too. It is ended with its view.
    end_process = end_process || Hung();
    engine_->dialogs->dismiss();
    load_watch_.disconnect();
    give_way_.disconnect();
    chain_end_.disconnect();
    channel_->close();
    engine_->handlers.clear();
    GObjectPtr<WebKitWebView> view = std::move(engine_->view);
    // Its signals are gone first: the end of the process is no event of the page's.
    if (end_process)
        webkit_web_view_terminate_web_process(view.get());
    gtk_widget_destroy(GTK_WIDGET(view.get()));
    engine_->offline.reset();
    engine_->content.reset();
    has_document_ = false;
    requested_uri_.clear();
    loading_uri_.clear();
    asked_uri_.clear();
    document_uri_.clear();
    ready_state_ = READYSTATE_COMPLETE;
}

void WebBrowser::CloseEndingProcess() {
    detach_view(true);
    Close();
}

void WebBrowser::Close() {
    detach_view();
    if (Gtk::Container* parent = frame_.get_parent())
        parent->remove(frame_);
}

bool WebBrowser::adopt_related_view(const WebBrowser& opener) {
    if (navigated_ || !opener.alive())
        return false;
    detach_view();
    attach_view(&opener);
    navigated_ = true;
    return true;
}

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

void WebBrowser::report_command_state(bool always) {
    if (!engine_->view)
        return;
    bool forward = webkit_web_view_can_go_forward(engine_->view.get());
    bool back = webkit_web_view_can_go_back(engine_->view.get());
    if (always || forward != last_can_go_forward_) {
        last_can_go_forward_ = forward;
        CommandStateChange(*this, CSC_NAVIGATEFORWARD, forward);
    }
    if ((always || back != last_can_go_back_) && engine_->view) {
        last_can_go_back_ = back;
        CommandStateChange(*this, CSC_NAVIGATEBACK, back);
    }
}

void WebBrowser::name_untitled_page(const std::string& address) {
    // The engine tells a page's title some time after its load has ended, and tells nothing of a
    // page without one; so the document is asked. One without a title is named by its address,
    // not left with the title of the page before.
    struct Question {
        std::weak_ptr<WebBrowser> browser;
        unsigned document;
        std::string address;
    };
    webkit_web_view_evaluate_javascript(
        engine_->view.get(), "document.title", -1, kScriptWorld, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Question> question(static_cast<Question*>(data));
            g_autoptr(JSCValue) value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
            if (!value || !jsc_value_is_string(value))
                return;
            g_autofree char* title = jsc_value_to_string(value);
            auto b = question->browser.lock();
            if (*title || !b || !b->alive() || b->documents_ != question->document ||
                !b->last_title_.empty())
                return;
            guarded([&] { b->TitleChange(*b, question->address); });
        },
        new Question{weak_from_this(), documents_, address});
}

bool WebBrowser::take_window_permit() {
    return std::exchange(window_permit_, false);
}

std::optional<platform::Document> WebBrowser::Document() const {
    if (!engine_->view || !has_document_)
        return std::nullopt;
    return platform::Document(channel_, is_html_type(document_type_), document_type_,
                              weak_from_this());
}

bool WebBrowser::Hung() const {
    return engine_->view && (!webkit_web_view_get_is_web_process_responsive(engine_->view.get()) ||
                             channel_->overdue());
}

void WebBrowser::answering_changed() {
    auto keep = shared_from_this();
    bool hung = Hung();
    if (hung == reported_hung_)
        return;
    // Waits on this page test their condition again.
    g_main_context_wakeup(nullptr);
    // An address asked for while the page spun has waited for it: it goes now.
    if (hung && !requested_uri_.empty()) {
        std::string address = requested_uri_;
        reported_hung_ = false;
        end_stuck_page();
        load(address);
        return;
    }
    reported_hung_ = hung;
    HungChange(*this, hung);
}

bool WebBrowser::AwaitsDialogAnswer() const {
    return engine_->view && engine_->dialogs->open();
}

bool WebBrowser::end_stuck_page() {
    if (!engine_->view || !(engine_->dialogs->open() || Hung()))
        return false;
    end_page_process();
    return true;
}

void WebBrowser::end_page_process() {
    engine_->dialogs->dismiss();
    webkit_web_view_terminate_web_process(engine_->view.get());
    // Gone now, whenever the engine tells: nothing is asked of that process any more.
    has_document_ = false;
    document_uri_.clear();
}

void WebBrowser::asked_for(const std::string& uri, bool back_forward) {
    asked_uri_ = uri;
    asked_back_forward_ = back_forward;
    asked_started_ = false;
    // A page of ours loads without a decision of the engine's.
    older_decided_ = decided_unstarted_ && !page_of_ours_pending_;
    if (uri != cut_off_uri_)
        cut_off_uri_.clear();
    chain_end_.disconnect();
    set_keeps_navigating(false);
}

bool WebBrowser::refuses_navigation(const NavigationAsked& navigation) {
    const bool asked = !asked_uri_.empty() && (navigation.uri == asked_uri_ ||
                                               (asked_back_forward_ && navigation.back_forward));
    if (asked)
        ++asked_decisions_;
    if (asked && within_document(navigation.uri, document_uri_, !navigation.back_forward)) {
        // A move within the document shown is over once it is decided: the engine loads nothing
        // and tells of no load.
        asked_uri_.clear();
        if (!requested_uri_.empty()) {
            requested_uri_.clear();
            give_way_.disconnect();
            set_ready_state(READYSTATE_COMPLETE);
        }
    }
    if (navigation.by_user) {
        // A click or key of the user in the page, or a script of ours, always goes, and ends a
        // Stop.
        stopped_ = false;
        return false;
    }
    if (!asked_uri_.empty())
        return !asked && !navigation.redirect;
    // A stopped page may still move within itself (its links to its own parts, its scripts'
    // fragments), but not leave by itself.
    return stopped_ && !within_document(navigation.uri, document_uri_, true);
}

void WebBrowser::recover_asked_load() {
    // A page of ours is loaded without a decision of the engine's to tell by.
    if (channel_->blocked() || page_of_ours_pending_)
        return;
    const std::string address = asked_uri_;
    const unsigned decisions = asked_decisions_;
    std::weak_ptr<WebBrowser> weak = weak_from_this();
    // Answered once the page's process has handled all it sent before: a navigation of ours
    // still alive there has been decided on again or has started by then.
    channel_->send("return null;", "", [weak, address, decisions](bool) {
        auto b = weak.lock();
        if (b && b->alive() && b->asked_uri_ == address && !b->asked_started_ &&
            b->asked_decisions_ == decisions)
            guarded([&] { b->ask_again(address); });
    });
}

void WebBrowser::ask_again(const std::string& address) {
    // A page that cuts off the same load twice loses its process.
    if (std::exchange(cut_off_uri_, address) == address)
        end_page_process();
    load(address);
}

void WebBrowser::give_way_unless_answered(const std::string& address,
                                          const std::shared_ptr<bool>& answered) {
    give_way_.disconnect();
    // A view without a document has no page that could hold the navigation.
    if (!has_document_)
        return;
    std::weak_ptr<WebBrowser> weak = weak_from_this();
    give_way_ = Glib::signal_timeout().connect(
        [weak, address, answered] {
            auto b = weak.lock();
            // A dialog of the page (leaving it with unsaved changes, say) waits for the user.
            if (!b || !b->alive() || *answered || b->requested_uri_ != address ||
                b->engine_->dialogs->open())
                return false;
            guarded([&] {
                b->end_page_process();
                b->load(address);
            });
            return false;
        },
        kGiveWayMs);
}

void WebBrowser::set_keeps_navigating(bool keeps) {
    if (!keeps && !keeps_navigating_)
        return;
    keeps_navigating_ = keeps;
    chain_end_.disconnect();
    if (keeps) {
        std::weak_ptr<WebBrowser> weak = weak_from_this();
        chain_end_ = Glib::signal_timeout().connect(
            [weak] {
                if (auto b = weak.lock(); b && b->alive())
                    guarded([&] { b->set_keeps_navigating(false); });
                return false;
            },
            static_cast<guint>(kChainGapMs));
    }
    KeepsNavigatingChange(*this, keeps);
}

void WebBrowser::watch_load() {
    // A page whose script spins while it loads would hold the load, and every wait for it, for
    // good: while a load runs, the page is asked now and then whether it still answers.
    if (load_watch_.connected())
        return;
    std::weak_ptr<WebBrowser> weak = weak_from_this();
    load_watch_ = Glib::signal_timeout().connect(
        [weak] {
            auto b = weak.lock();
            if (!b || !b->alive() || !b->Busy() || b->channel_->blocked())
                return false;
            // The engine answers nothing while it parses and lays out a document, as it does
            // while a script spins: a large document gets time in proportion to its size.
            b->channel_->ask_alive(std::chrono::milliseconds(settings().hang_bound_ms) +
                                   parse_allowance(static_cast<std::size_t>(b->loading_bytes_)));
            return true;
        },
        1000);
}

void WebBrowser::load(const std::string& address) {
    set_ready_state(READYSTATE_LOADING);
    if (is_offline() && needs_network(address)) {
        // The engine connects to the host (and looks up its name) as soon as it is asked to
        // load an address, before any filter sees the request: offline, it is never asked.
        requested_uri_.clear();
        std::string page = offline_page(address);
        page_of_ours_pending_ = true;
        webkit_web_view_load_alternate_html(engine_->view.get(), page.c_str(), address.c_str(),
                                            address.c_str());
        asked_for(uri_of(engine_->view.get()));
        return;
    }
    if (is_restricted_port_address(address)) {
        // The engine would drop it without a word when the page shown is of the same site.
        requested_uri_.clear();
        show_page_of_ours("This page could not be loaded", address, kRestrictedPort);
        return;
    }
    requested_uri_ = address;
    webkit_web_view_load_uri(engine_->view.get(), address.c_str());
    asked_for(uri_of(engine_->view.get()));
    // The page is asked for a sign of life meanwhile: one that spins takes no navigation.
    auto answered = std::make_shared<bool>(false);
    if (has_document_ && !channel_->blocked())
        channel_->send("return null;", "", [answered](bool) { *answered = true; });
    give_way_unless_answered(address, answered);
}

void WebBrowser::show_page_of_ours(const std::string& title, const std::string& address,
                                   const std::string& detail) {
    std::string page = error_page(title, address, detail);
    const char* uri = address.empty() ? "about:blank" : address.c_str();
    page_of_ours_pending_ = true;
    webkit_web_view_load_alternate_html(engine_->view.get(), page.c_str(), uri, uri);
    asked_for(uri_of(engine_->view.get()));
}

std::string WebBrowser::current_address() const {
    if (!requested_uri_.empty())
        return requested_uri_;
    if (!loading_uri_.empty())
        return loading_uri_;
    return LocationURL();
}

std::string WebBrowser::LocationURL() const {
    if (!engine_->view)
        return {};
    const char* uri = webkit_web_view_get_uri(engine_->view.get());
    return uri ? uri : "";
}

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
    return engine_->view && webkit_web_view_is_loading(engine_->view.get());
}

std::optional<std::pair<int, int>> WebBrowser::PointerPosition() const {
    GtkWidget* view = engine_->view ? GTK_WIDGET(engine_->view.get()) : nullptr;
    if (!view || !gtk_widget_get_realized(view))
        return std::nullopt;
    GtkWidget* top = gtk_widget_get_toplevel(view);
    if (!gtk_widget_is_toplevel(top) || !gtk_widget_get_window(top))
        return std::nullopt;
    GdkDevice* pointer =
        gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(view)));
    if (!pointer)
        return std::nullopt;
    int x = 0;
    int y = 0;
    gdk_window_get_device_position(gtk_widget_get_window(top), pointer, &x, &y, nullptr);
    int view_x = 0;
    int view_y = 0;
    if (!gtk_widget_translate_coordinates(top, view, x, y, &view_x, &view_y))
        return std::nullopt;
    if (view_x < 0 || view_y < 0 || view_x >= gtk_widget_get_allocated_width(view) ||
        view_y >= gtk_widget_get_allocated_height(view))
        return std::nullopt;
    return std::pair{view_x, view_y};
}

int WebBrowser::ReadyState() const {
    return engine_->view ? ready_state_ : READYSTATE_COMPLETE;
}

bool WebBrowser::Visible() const {
    return frame_.get_visible();
}

void WebBrowser::set_Visible(bool visible) {
    frame_.set_visible(visible);
}

void WebBrowser::Navigate(const std::string& url, long flags) {
    if (!engine_->view)
        throw BrowserGone();
    std::string address = fix_up_address(url);
    if (address.empty())
        throw Error("The address is empty");
    if (!g_uri_is_valid(address.c_str(), G_URI_FLAGS_PARSE_RELAXED, nullptr))
        throw Error("The address is not valid: " + address);
    if (scheme_is(address, {"javascript"})) {
        run_script_address(address);
        return;
    }
    navigated_ = true;
    last_decided_uri_.clear();
    stopped_ = false;
    bool ended = end_stuck_page();
    if (!ended && !Busy() && has_document_ && within_document(address, LocationURL(), true)) {
        // A move to another part of the page shown: the engine loads nothing and tells of no
        // load, so there is nothing to wait for.
        requested_uri_.clear();
        set_keeps_navigating(false);
        if (flags & navNoHistory)
            channel_->send("location.replace(a); return null;", address, {});
        else
            webkit_web_view_load_uri(engine_->view.get(), address.c_str());
        return;
    }
    if (!engine_loads(address)) {
        requested_uri_.clear();
        set_ready_state(READYSTATE_LOADING);
        show_page_of_ours("This page could not be loaded", address,
                          "Zelvane cannot load addresses of this kind.");
        return;
    }
    // WebKit has no load that replaces the current history entry; location.replace() does, from
    // our script world, where the page and the target allow a scripted navigation. A page that
    // is loading (a redirect loop among them) simply gives way to the new load.
    if (!ended && !Busy() && (flags & navNoHistory) && has_document_ &&
        scheme_is(address, {"http", "https"}) &&
        scheme_is(LocationURL(), {"http", "https", "zelvane", "about"})) {
        requested_uri_ = address;
        set_ready_state(READYSTATE_LOADING);
        asked_for(address);
        std::weak_ptr<WebBrowser> weak = weak_from_this();
        auto ran_script = std::make_shared<bool>(false);
        channel_->send("location.replace(a); return null;", address,
                       [weak, address, ran_script](bool ran) {
                           *ran_script = true;
                           // The page refused the scripted navigation: load the address plainly
                           // instead.
                           auto b = weak.lock();
                           if (!ran && b && b->alive() && b->requested_uri_ == address)
                               b->load(address);
                       });
        give_way_unless_answered(address, ran_script);
        return;
    }
    if (Busy()) {
        asked_uri_.clear();
        webkit_web_view_stop_loading(engine_->view.get());
    }
    load(address);
}

void WebBrowser::run_script_address(const std::string& address) {
    // As in every browser, the script runs in the page shown, as the page's own script; there
    // is nothing to load and nothing to wait for.
    if (!has_document_ || channel_->blocked())
        return;
    g_autofree char* code = g_uri_unescape_string(address.c_str() + strlen("javascript:"), nullptr);
    if (!code)
        return;
    webkit_web_view_evaluate_javascript(engine_->view.get(), code, -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

void WebBrowser::GoBack() {
    if (!engine_->view || !webkit_web_view_can_go_back(engine_->view.get()))
        throw Error("Unspecified error");
    stopped_ = false;
    end_stuck_page();
    WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(engine_->view.get());
    WebKitBackForwardListItem* item = webkit_back_forward_list_get_back_item(list);
    std::string target = item ? webkit_back_forward_list_item_get_uri(item) : "";
    webkit_web_view_go_back(engine_->view.get());
    asked_for(target, true);
}

void WebBrowser::GoForward() {
    if (!engine_->view || !webkit_web_view_can_go_forward(engine_->view.get()))
        throw Error("Unspecified error");
    stopped_ = false;
    end_stuck_page();
    WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(engine_->view.get());
    WebKitBackForwardListItem* item = webkit_back_forward_list_get_forward_item(list);
    std::string target = item ? webkit_back_forward_list_item_get_uri(item) : "";
    webkit_web_view_go_forward(engine_->view.get());
    asked_for(target, true);
}

void WebBrowser::GoHome() {
    Navigate(settings().home_page);
}

void WebBrowser::Stop() {
    if (!engine_->view)
        throw BrowserGone();
    std::string address = current_address();
    requested_uri_.clear();
    asked_uri_.clear();
    give_way_.disconnect();
    // What the page has scheduled (a refresh, a script's timer) may come after this: the page
    // may not navigate by itself again until the program or the user does.
    stopped_ = true;
    set_keeps_navigating(false);
    if (end_stuck_page()) {
        show_page_of_ours("This page was stopped", address,
                          "It did not answer, so Zelvane ended it. Refresh to load it again.");
        return;
    }
    webkit_web_view_stop_loading(engine_->view.get());
}

void WebBrowser::Refresh() {
    Refresh2(std::nullopt);
}

void WebBrowser::Refresh2(std::optional<int> level) {
    if (!engine_->view)
        throw BrowserGone();
    if (!navigated_)
        return;
    stopped_ = false;
    end_stuck_page();
    if (level && *level == REFRESH_CHARSET &&
        apply_written_charset(engine_->view.get(), *channel_)) {
        set_ready_state(READYSTATE_LOADING);
        asked_for(uri_of(engine_->view.get()));
        return;
    }
    set_ready_state(READYSTATE_LOADING);
    if (level && *level == REFRESH_COMPLETELY)
        webkit_web_view_reload_bypass_cache(engine_->view.get());
    else
        webkit_web_view_reload(engine_->view.get());
    asked_for(uri_of(engine_->view.get()));
}

int WebBrowser::QueryStatusWB(int command) const {
    return command_status(nullptr, static_cast<unsigned>(command), Document().has_value());
}

Json WebBrowser::ExecWB(int command, int option, const Json& input) {
    if (!engine_->view)
        throw BrowserGone();
    Json output;
    HRESULT result =
        run_command(nullptr, static_cast<unsigned>(command), *this, engine_->view.get(),
                    Document().has_value(), static_cast<unsigned>(option), input, output);
    if (failed(result))
        throw Error(describe_result(result));
    return output;
}

} // namespace platform
