#include "engine/scratch_document.h"

#include "base/errors.h"
#include "base/gobject_ptr.h"
#include "base/main_loop.h"
#include "base/signal_handler.h"
#include "engine/offline_mode.h"
#include "engine/web_view.h"

#include <exception>
#include <optional>
#include <vector>

namespace platform {

namespace {

constexpr const char* kBlank = "about:blank";

WebKitSettings* scratch_settings() {
    static WebKitSettings* settings = [] {
        WebKitSettings* s = webkit_settings_new();
        // Our own scripts still run in their world; the page's written into it do not.
        webkit_settings_set_enable_javascript_markup(s, FALSE);
        webkit_settings_set_auto_load_images(s, FALSE);
        webkit_settings_set_javascript_can_open_windows_automatically(s, FALSE);
        g_object_set(s, "enable-dns-prefetching", FALSE, nullptr);
        return s;
    }();
    return settings;
}

struct WidgetDestroyer {
    void operator()(GtkWidget* widget) const { gtk_widget_destroy(widget); }
};

} // namespace

struct ScratchDocument::View {
    std::unique_ptr<GtkWidget, WidgetDestroyer> window;
    GObjectPtr<WebKitWebView> view;
    GObjectPtr<WebKitUserContentManager> content;
    std::optional<OfflineBinding> offline;
    std::shared_ptr<ScriptChannel> channel;
    std::vector<SignalHandler> handlers;
    bool loaded = false;

    ~View() {
        handlers.clear();
        if (channel)
            channel->close();
    }

    static View& self(gpointer data) { return *static_cast<View*>(data); }

    // Only the blank document itself loads: no frame, no navigation away, no window.
    static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer data) {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
            return FALSE;
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !self(data).loaded) {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* uri =
                webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            if (uri && g_str_equal(uri, kBlank))
                return FALSE;
        }
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    static void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        View& v = self(data);
        if (event == WEBKIT_LOAD_COMMITTED)
            v.channel->document_replaced();
        if (event == WEBKIT_LOAD_FINISHED)
            v.loaded = true;
        g_main_context_wakeup(nullptr);
    }

    static void process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                   gpointer data) {
        self(data).ended = true;
        self(data).channel->interrupt();
    }

    bool ended = false;
};

namespace {

// The view kept between uses, ready or loading its blank document: a web process of its own
// starts once, not on each copy. Closed with the window (close_kept); a view kept by a program
// without one is left to end with the program.
std::unique_ptr<ScratchDocument::View>& kept_view() {
    static auto* kept = new std::unique_ptr<ScratchDocument::View>();
    return *kept;
}

std::unique_ptr<ScratchDocument::View> make_view(WebKitWebContext* context) {
    auto made = std::make_unique<ScratchDocument::View>();
    ScratchDocument::View& v = *made;
    v.content = GObjectPtr<WebKitUserContentManager>(webkit_user_content_manager_new());
    v.offline.emplace(v.content.get());
    // A web process of its own: a view related to the owner's would share its process, where
    // the first call to a new page waits seconds behind a large document already there
    // (measured: 1.5 to 4 s beside an 8.8 MB page, 45 ms alone).
    GtkWidget* widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                "settings", scratch_settings(),
                                                "user-content-manager", v.content.get(), nullptr));
    v.view = GObjectPtr<WebKitWebView>::ref(WEBKIT_WEB_VIEW(widget));
    // Laid out as a shown page, and seen by nobody.
    v.window.reset(gtk_offscreen_window_new());
    gtk_window_set_default_size(GTK_WINDOW(v.window.get()), 800, 600);
    gtk_container_add(GTK_CONTAINER(v.window.get()), widget);
    gtk_widget_show_all(v.window.get());

    v.channel = std::make_shared<ScriptChannel>(v.view.get());
    // No script of a page runs in it: a call that takes long is our own large work.
    v.channel->watch_hangs = false;
    auto connect = [&](const char* signal, GCallback callback) {
        v.handlers.push_back(SignalHandler::connect(v.view.get(), signal, callback, &v));
    };
    connect("decide-policy", G_CALLBACK(ScratchDocument::View::decide_policy));
    connect("load-changed", G_CALLBACK(ScratchDocument::View::load_changed));
    connect("web-process-terminated", G_CALLBACK(ScratchDocument::View::process_terminated));
    webkit_web_view_load_uri(v.view.get(), kBlank);
    return made;
}

} // namespace

ScratchDocument::ScratchDocument(const WebBrowser& owner, std::chrono::milliseconds bound) {
    WebKitWebView* served_view = web_view_of(owner);
    if (!served_view || quit_requested())
        throw BrowserGone();
    WebKitWebContext* context = webkit_web_view_get_context(served_view);
    auto& kept = kept_view();
    if (kept && !kept->ended && webkit_web_view_get_context(kept->view.get()) == context)
        view_ = std::move(kept);
    else
        view_ = make_view(context);
    kept.reset();
    View& v = *view_;
    v.channel->timeout = bound;
    std::weak_ptr<const WebBrowser> served = owner.weak_from_this();
    v.channel->served_gone = [served] {
        auto browser = served.lock();
        return !browser || !browser->alive();
    };

    wait_until([&] { return v.loaded || v.ended || v.channel->served_gone(); }, bound);
    if (quit_requested() || v.channel->served_gone())
        throw BrowserGone();
    if (!v.loaded)
        throw PageDidNotAnswer();
}

ScratchDocument::~ScratchDocument() {
    // Kept for the next copy unless another use kept one meanwhile, or it cannot serve again;
    // after a failed use it may still be busy with the copy.
    View& v = *view_;
    if (std::uncaught_exceptions() > 0 || v.ended || quit_requested() || kept_view() ||
        !v.channel->alive())
        return;
    v.channel->served_gone = nullptr;
    // The copy that was written goes, with its memory; the next use finds a blank document.
    v.loaded = false;
    webkit_web_view_load_uri(v.view.get(), kBlank);
    kept_view() = std::move(view_);
}

HTMLDocument ScratchDocument::document() const {
    return HTMLDocument(view_->channel);
}

void ScratchDocument::close_kept() {
    kept_view().reset();
}

void ScratchDocument::allow(std::chrono::milliseconds bound) {
    view_->channel->timeout = bound;
}

} // namespace platform
