#include "charset.h"

#include "engine/resource_data.h"
#include "engine/script_channel.h"

namespace platform {

// WebKit's own charset override is kept by the view and carried into every later navigation;
// resetting it reloads the page it is reset on. Loading the document's bytes again with the
// charset given decodes only this document, keeps its history entry, and needs no network.
bool apply_written_charset(WebKitWebView* view, ScriptChannel& channel) {
    Json written = channel.call("takeCharset", Json());
    if (!written.is_string())
        return false;
    const char* uri = webkit_web_view_get_uri(view);
    if (!uri)
        return false;
    const std::string& charset = written.as_string();
    if (charset.empty()) {
        // Automatic: as the page declares itself, which only a load of the page reads.
        webkit_web_view_reload(view);
        return true;
    }
    std::string address = uri;
    std::string bytes = main_resource_data(view);
    std::string type = main_resource_type(view);
    g_autoptr(GBytes) data = g_bytes_new(bytes.data(), bytes.size());
    webkit_web_view_load_bytes(view, data, type.empty() ? "text/html" : type.c_str(),
                               charset.c_str(), address.c_str());
    return true;
}

} // namespace platform
