#include "engine/offline_mode.h"

#include "base/async_call.h"
#include "base/errors.h"
#include "base/gobject_ptr.h"
#include "base/settings.h"
#include "base/user_message.h"
#include "engine/web_context.h"

#include <sigc++/signal.h>

#include <cstring>

namespace platform {
namespace {

sigc::signal<void, bool>& state_changed() {
    static sigc::signal<void, bool> signal;
    return signal;
}

// Content-filter expressions take no alternatives, so each scheme family has its own rule.
constexpr const char* kOfflineRules = R"([
  {"trigger": {"url-filter": "^https?:"}, "action": {"type": "block"}},
  {"trigger": {"url-filter": "^wss?:"}, "action": {"type": "block"}},
  {"trigger": {"url-filter": "^ftp:"}, "action": {"type": "block"}}
])";

struct Compilation {
    WebKitUserContentFilter* filter = nullptr;
    std::string error;
};

WebKitUserContentFilter* compile_offline_filter() {
    auto path = (cache_directory() / "content-filters").string();
    GObjectPtr<WebKitUserContentFilterStore> store(
        webkit_user_content_filter_store_new(path.c_str()));
    g_autoptr(GBytes) rules = g_bytes_new_static(kOfflineRules, std::strlen(kOfflineRules));
    // Compiling takes a few milliseconds; no view may load anything before the filter is there.
    Compilation compilation =
        wait_for_call<Compilation>(
            [&](GAsyncReadyCallback done, gpointer data) {
                webkit_user_content_filter_store_save(store.get(), "zelvane-offline", rules,
                                                      nullptr, done, data);
            },
            [](GObject* source, GAsyncResult* result) {
                g_autoptr(GError) error = nullptr;
                Compilation made;
                made.filter = webkit_user_content_filter_store_save_finish(
                    WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
                if (error)
                    made.error = error->message;
                return made;
            })
            .value_or(Compilation{nullptr, "the program is quitting"});
    if (!compilation.filter)
        ReportProblemOnce("The offline filter could not be made (" + compilation.error +
                          "). While offline, Zelvane still keeps pages from the network: it "
                          "does not load pages that need it and lets no request of a page out.");
    return compilation.filter;
}

WebKitUserContentFilter* offline_filter() {
    // Lives as long as the process, like the views that use it.
    static WebKitUserContentFilter* filter = compile_offline_filter();
    return filter;
}

// Offline without the filter, every request of the engine is sent to a proxy at a loopback port
// that this program holds without listening on it: each one is refused at once. A request through
// a proxy leaves the host's name to the proxy, so no name is looked up either.
class RequestBlock {
public:
    void set(bool blocking) {
        if (blocking == blocking_)
            return;
        WebKitWebsiteDataManager* manager =
            webkit_web_context_get_website_data_manager(shared_web_context());
        if (blocking) {
            std::string proxy = "http://127.0.0.1:" + std::to_string(closed_port());
            g_autoptr(WebKitNetworkProxySettings) block =
                webkit_network_proxy_settings_new(proxy.c_str(), nullptr);
            webkit_website_data_manager_set_network_proxy_settings(
                manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, block);
        } else {
            webkit_website_data_manager_set_network_proxy_settings(
                manager, WEBKIT_NETWORK_PROXY_MODE_DEFAULT, nullptr);
        }
        blocking_ = blocking;
    }

private:
    unsigned closed_port() {
        if (!socket_) {
            socket_ = GObjectPtr<GSocket>(g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM,
                                                       G_SOCKET_PROTOCOL_TCP, nullptr));
            GObjectPtr<GInetAddress> loopback(g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4));
            GObjectPtr<GSocketAddress> any_port(g_inet_socket_address_new(loopback.get(), 0));
            if (!socket_ || !g_socket_bind(socket_.get(), any_port.get(), FALSE, nullptr))
                throw Error("Offline mode is not available: the network cannot be blocked");
        }
        GObjectPtr<GSocketAddress> bound(g_socket_get_local_address(socket_.get(), nullptr));
        if (!bound)
            throw Error("Offline mode is not available: the network cannot be blocked");
        return g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound.get()));
    }

    GObjectPtr<GSocket> socket_;
    bool blocking_ = false;
};

// What shuts the network for all views at once: the request block, needed only when the filter
// could not be made.
void apply_to_engine(bool offline) {
    static RequestBlock block;
    block.set(offline && !offline_filter());
}

std::string escape(const std::string& text) {
    g_autofree char* escaped = g_markup_escape_text(text.c_str(), -1);
    return escaped;
}

} // namespace

bool is_offline() {
    return settings().offline;
}

void set_offline(bool offline) {
    apply_to_engine(offline);
    if (offline != settings().offline) {
        Settings changed = settings();
        changed.offline = offline;
        save_settings(changed);
    }
    state_changed().emit(offline);
}

bool needs_network(const std::string& uri) {
    const char* scheme = g_uri_peek_scheme(uri.c_str());
    if (!scheme)
        return false;
    for (const char* s : {"http", "https", "ws", "wss", "ftp"})
        if (g_str_equal(scheme, s))
            return true;
    return false;
}

std::string offline_page(const std::string& uri) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Offline</title></head>"
           "<body style=\"font-family:sans-serif;margin:3em\">"
           "<h1>This page is not available offline</h1><p id=\"address\">" +
           escape(uri) +
           "</p><p>Zelvane is working offline: it does not use the network. To load the page, "
           "clear File &gt; Offline Mode and try again.</p></body></html>";
}

OfflineBinding::OfflineBinding(WebKitUserContentManager* content) : content_(content) {
    connection_ = state_changed().connect(sigc::mem_fun(*this, &OfflineBinding::apply));
    // The state read from the settings at start reaches the engine with the first view.
    apply_to_engine(is_offline());
    apply(is_offline());
}

OfflineBinding::~OfflineBinding() {
    connection_.disconnect();
}

void OfflineBinding::apply(bool offline) {
    if (offline == blocking_)
        return;
    WebKitUserContentFilter* filter = offline_filter();
    if (!filter)
        return;
    if (offline)
        webkit_user_content_manager_add_filter(content_, filter);
    else
        webkit_user_content_manager_remove_filter(content_, filter);
    blocking_ = offline;
}

} // namespace platform
