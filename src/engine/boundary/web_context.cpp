#include "engine/web_context.h"

#include "base/gobject_ptr.h"
#include "base/settings.h"

#include "accessibility_bus.h"
#include "engine_version.h"

#include <gio/gio.h>

#include <string_view>
#include <utility>

// The resource bundle linked into the program (its registration runs before main).
extern "C" GResource* zelvane_get_resource(void);

namespace platform {
namespace {

constexpr const char* kStartResourceRoot = "/org/zelvane/start";

const char* content_type_for(std::string_view path) {
    auto ends_with = [&](std::string_view suffix) {
        return path.size() >= suffix.size() && path.substr(path.size() - suffix.size()) == suffix;
    };
    if (ends_with(".html"))
        return "text/html";
    if (ends_with(".css"))
        return "text/css";
    if (ends_with(".svg"))
        return "image/svg+xml";
    if (ends_with(".png"))
        return "image/png";
    return "application/octet-stream";
}

// Serves the start page and its files from our resources; anything else is "not found".
void serve_start_page(WebKitURISchemeRequest* request, gpointer) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path.empty() || path == "/")
        path = "/index.html";
    std::string resource = std::string(kStartResourceRoot) + path;
    GObjectPtr<GInputStream> stream(
        path.find("..") == std::string::npos
            ? g_resources_open_stream(resource.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr)
            : nullptr);
    if (!stream) {
        g_autoptr(GError) not_found =
            g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s was not found", path.c_str());
        webkit_uri_scheme_request_finish_error(request, not_found);
        return;
    }
    gsize size = 0;
    g_resources_get_info(resource.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, &size, nullptr, nullptr);
    webkit_uri_scheme_request_finish(request, stream.get(), static_cast<gint64>(size),
                                     content_type_for(path));
}

std::string& web_extensions_override() {
    static std::string folder;
    return folder;
}

// The folder of our web process module: beside the installed program, else in the build.
std::string web_extensions_directory() {
    if (!web_extensions_override().empty())
        return web_extensions_override();
    g_autofree char* program = g_file_read_link("/proc/self/exe", nullptr);
    if (program) {
        g_autofree char* folder = g_path_get_dirname(program);
        g_autofree char* installed =
            g_build_filename(folder, ZELVANE_WEB_EXTENSIONS_FROM_PROGRAM, nullptr);
        g_autofree char* module =
            g_build_filename(installed, "libzelvane-web-extension.so", nullptr);
        if (g_file_test(module, G_FILE_TEST_EXISTS)) {
            g_autofree char* canonical = g_canonicalize_filename(installed, nullptr);
            return canonical;
        }
    }
    return ZELVANE_WEB_EXTENSIONS_BUILD_DIR;
}

void initialize_web_extensions(WebKitWebContext* context, gpointer) {
    webkit_web_context_set_web_extensions_directory(context, web_extensions_directory().c_str());
    webkit_web_context_set_web_extensions_initialization_user_data(
        context, g_variant_new("(ss)", kScriptWorld, script_library_source().c_str()));
}

WebKitWebContext* make_context() {
    hand_down_engine_version();
    keep_web_processes_off_missing_accessibility_bus();
    auto data = data_directory().string();
    auto cache = cache_directory().string();
    GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager.get());
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    // The sandbox shows a web process only the system's folders and those named here.
    webkit_web_context_add_path_to_sandbox(context, web_extensions_directory().c_str(), TRUE);
    g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(initialize_web_extensions),
                     nullptr);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_WEB_BROWSER);
    webkit_web_context_register_uri_scheme(context, "zelvane", serve_start_page, nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(
        webkit_web_context_get_security_manager(context), "zelvane");
    WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(manager.get());
    auto cookie_file = data + "/cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage(cookies, cookie_file.c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    return context;
}

} // namespace

void load_web_extensions_from(std::string folder) {
    web_extensions_override() = std::move(folder);
}

WebKitWebContext* shared_web_context() {
    // Lives as long as the process: every web view holds it anyway.
    static WebKitWebContext* context = make_context();
    return context;
}

WebKitSettings* shared_web_settings() {
    static WebKitSettings* page_settings = [] {
        WebKitSettings* s = webkit_settings_new();
        // A page opens a window only from a user's click; the browser control also allows one
        // window per click.
        webkit_settings_set_javascript_can_open_windows_automatically(s, FALSE);
        // No name is looked up before a page asks for it: offline, no look-up may leave the
        // program. (The property is deprecated, so it is set by name.)
        g_object_set(s, "enable-dns-prefetching", FALSE, nullptr);
        webkit_settings_set_enable_developer_extras(s, TRUE);
        // The text size commands change the text, not the layout around it.
        webkit_settings_set_zoom_text_only(s, TRUE);
        return s;
    }();
    return page_settings;
}

std::string resource_text(const char* path) {
    // Referencing the bundle keeps the linker from dropping it from a static link.
    static GResource* bundle [[maybe_unused]] = zelvane_get_resource();
    g_autoptr(GBytes) bytes = g_resources_lookup_data(path, G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!bytes)
        return {};
    gsize size = 0;
    auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    return std::string(data, size);
}

const std::string& script_library_source() {
    static const std::string source = resource_text("/org/zelvane/js/zelvane.js");
    return source;
}

const std::string& frame_reporter_source() {
    static const std::string source = resource_text("/org/zelvane/js/frame-events.js");
    return source;
}

} // namespace platform
