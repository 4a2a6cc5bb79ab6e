#include "engine/scratch_document.h"

#include "base/errors.h"
#include "base/gobject_ptr.h"
#include "base/main_loop.h"
#include "base/signal_handler.h"
#include "engine/offline_mode.h"
#include "engine/web_view.h"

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
        self(data).channel->interrupt();
    }
};

ScratchDocument::ScratchDocument(const WebBrowser& owner, std::chrono::milliseconds bound)
    : view_(std::make_unique<View>()) {
    WebKitWebView* related = web_view_of(owner);
    if (!related || quit_requested())
        throw BrowserGone();
    View& v = *view_;
    v.content = GObjectPtr<WebKitUserContentManager>(webkit_user_content_manager_new());
    v.offline.emplace(v.content.get());
    // Related to the owner's view: no web process of its own to start.
    GtkWidget* widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                                "settings", scratch_settings(),
                                                "user-content-manager", v.content.get(), nullptr));
    v.view = GObjectPtr<WebKitWebView>::ref(WEBKIT_WEB_VIEW(widget));
    // Laid out as a shown page, and seen by nobody.
    v.window.reset(gtk_offscreen_window_new());
    gtk_window_set_default_size(GTK_WINDOW(v.window.get()), 800, 600);
    gtk_container_add(GTK_CONTAINER(v.window.get()), widget);
    gtk_widget_show_all(v.window.get());

    v.channel = std::make_shared<ScriptChannel>(v.view.get());
    v.channel->timeout = bound;
    // No script of a page runs in it: a call that takes long is our own large work (a copy of
    // megabytes laid out), bounded by `bound` alone.
    v.channel->watch_hangs = false;
    std::weak_ptr<const WebBrowser> served = owner.weak_from_this();
    v.channel->served_gone = [served] {
        auto browser = served.lock();
        return !browser || !browser->alive();
    };
    auto connect = [&](const char* signal, GCallback callback) {
        v.handlers.push_back(SignalHandler::connect(v.view.get(), signal, callback, &v));
    };
    connect("decide-policy", G_CALLBACK(View::decide_policy));
    connect("load-changed", G_CALLBACK(View::load_changed));
    connect("web-process-terminated", G_CALLBACK(View::process_terminated));
    webkit_web_view_load_uri(v.view.get(), kBlank);

    wait_until([&] { return v.loaded || v.channel->served_gone(); }, bound);
    if (quit_requested() || v.channel->served_gone())
        throw BrowserGone();
    if (!v.loaded)
        throw PageDidNotAnswer();
}

ScratchDocument::~ScratchDocument() = default;

HTMLDocument ScratchDocument::document() const {
    return HTMLDocument(view_->channel);
}

} // namespace platform
