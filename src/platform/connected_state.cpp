/*
 * Keeps one offline switch for the whole process and enforces it with a WebKit content filter. The
 * state lives in the settings; set_offline saves a change and then emits a signal, on which each
 * OfflineBinding adds the filter to its content manager or removes it. The filter is compiled on
 * first need and shared by all bindings. InternetSetOption and InternetQueryOption give access to
 * the same switch through option buffers.
 */
#include "connected_state.h"

#include "errors.h"
#include "gobject_ptr.h"
#include "main_loop.h"
#include "settings.h"

#include <sigc++/signal.h>

#include <cstring>
#include <memory>

namespace platform {
namespace {

// Created on first use, so it is ready whichever caller comes first.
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

// Carries the result from the asynchronous callback to the function that waits for it.
struct Compilation {
    bool done = false;
    WebKitUserContentFilter* filter = nullptr;
    std::string error;
};

WebKitUserContentFilter* compile_offline_filter() {
    auto path = (cache_directory() / "content-filters").string();
    GObjectPtr<WebKitUserContentFilterStore> store(
        webkit_user_content_filter_store_new(path.c_str()));
    auto compilation = std::make_shared<Compilation>();
    // The bytes are not copied, which is fine because the rules are a constant that lives as long
    // as the process.
    g_autoptr(GBytes) rules = g_bytes_new_static(kOfflineRules, std::strlen(kOfflineRules));
    webkit_user_content_filter_store_save(
        store.get(), "zelvane-offline", rules, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // Takes over the heap-allocated reference passed as user data and frees it on return.
            // This second reference keeps the result alive for the callback independently of the
            // waiting function.
            std::unique_ptr<std::shared_ptr<Compilation>> holder(
                static_cast<std::shared_ptr<Compilation>*>(data));
            g_autoptr(GError) error = nullptr;
            (*holder)->filter = webkit_user_content_filter_store_save_finish(
                WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
            if (error)
                (*holder)->error = error->message;
            (*holder)->done = true;
        },
        new std::shared_ptr<Compilation>(compilation));
    // Compiling takes a few milliseconds; no view may load anything before the filter is there.
    wait_until([&] { return compilation->done; });
    if (!compilation->filter)
        g_warning("The offline filter could not be made: %s", compilation->error.c_str());
    return compilation->filter;
}

// The result of the single attempt is kept, a null one included, so after a failure callers get
// null until the process ends.
WebKitUserContentFilter* offline_filter() {
    // Lives as long as the process, like the views that use it.
    static WebKitUserContentFilter* filter = compile_offline_filter();
    return filter;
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
    // Checked before anything is saved or announced, so a failure leaves the setting as it was.
    // Going online needs no filter and skips the check.
    if (offline && !offline_filter())
        throw Error("Offline mode is not available: the network cannot be blocked");
    if (offline != settings().offline) {
        Settings changed = settings();
        changed.offline = offline;
        save_settings(changed);
    }
    // Emitted even when the setting did not change; bindings already in that state ignore it.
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
    // The signal reports only later changes, so the current state is applied separately right
    // after connecting.
    connection_ = state_changed().connect(sigc::mem_fun(*this, &OfflineBinding::apply));
    apply(is_offline());
}

OfflineBinding::~OfflineBinding() {
    // The signal lives until the process exits; no later emit may reach a destroyed binding.
    connection_.disconnect();
}

void OfflineBinding::apply(bool offline) {
    // Keeps the filter from being added or removed twice, and from being compiled while there is
    // nothing to change.
    if (offline == blocking_)
        return;
    WebKitUserContentFilter* filter = offline_filter();
    if (!filter)
        return;
    if (offline)
        webkit_user_content_manager_add_filter(content_, filter);
    else
        webkit_user_content_manager_remove_filter(content_, filter);
    // Reached only after the content manager was changed, so the field records what is in force
    // there, not what was asked for.
    blocking_ = offline;
}

// Accepts only the process-wide option, with a null handle and a buffer of exactly the structure's
// size. An Error thrown by set_offline passes through to the caller.
bool InternetSetOption(void* internet, unsigned option, const void* buffer, unsigned length) {
    if (internet || option != INTERNET_OPTION_CONNECTED_STATE || !buffer ||
        length != sizeof(INTERNET_CONNECTED_INFO))
        return false;
    INTERNET_CONNECTED_INFO info;
    std::memcpy(&info, buffer, sizeof info);
    // This one bit decides; a state without it, zero included, means online.
    set_offline((info.dwConnectedState & INTERNET_STATE_DISCONNECTED_BY_USER) != 0);
    return true;
}

// Writes just the 32-bit state, not the whole structure: a caller offering 8 bytes gets 4 written
// and the length set to 4. On false, buffer and length stay untouched.
bool InternetQueryOption(void* internet, unsigned option, void* buffer, unsigned* length) {
    if (internet || option != INTERNET_OPTION_CONNECTED_STATE || !buffer || !length ||
        *length < sizeof(std::uint32_t))
        return false;
    std::uint32_t state =
        is_offline() ? INTERNET_STATE_DISCONNECTED_BY_USER : INTERNET_STATE_CONNECTED;
    std::memcpy(buffer, &state, sizeof state);
    *length = sizeof state;
    return true;
}

} // namespace platform
