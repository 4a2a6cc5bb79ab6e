/*
 * Reads a view's main resource: the type and headers come straight from the response the view
 * already holds, while the body is fetched asynchronously and waited for; whatever is absent comes
 * back as an empty string.
 */
#include "engine/resource_data.h"

#include "base/async_call.h"

#include <libsoup/soup.h>

#include <string>

namespace platform {
namespace {

// The response is borrowed, so callers must not unref it; null without a view, a main resource or
// a response.
WebKitURIResponse* main_response(WebKitWebView* view) {
    WebKitWebResource* resource = view ? webkit_web_view_get_main_resource(view) : nullptr;
    return resource ? webkit_web_resource_get_response(resource) : nullptr;
}

// Also null when the response did not come over HTTP.
SoupMessageHeaders* main_headers(WebKitWebView* view) {
    WebKitURIResponse* response = main_response(view);
    return response ? webkit_uri_response_get_http_headers(response) : nullptr;
}

} // namespace

std::string main_resource_data(WebKitWebView* view) {
    WebKitWebResource* resource = view ? webkit_web_view_get_main_resource(view) : nullptr;
    if (!resource)
        return {};
    return wait_for_call<std::string>(
               [&](GAsyncReadyCallback done, gpointer data) {
                   webkit_web_resource_get_data(resource, nullptr, done, data);
               },
               [](GObject* source, GAsyncResult* result) {
                   gsize size = 0;
                   // A failed read gives null and ends as an empty string, just like an empty
                   // body.
                   g_autofree guchar* bytes = webkit_web_resource_get_data_finish(
                       WEBKIT_WEB_RESOURCE(source), result, &size, nullptr);
                   // The explicit size keeps zero bytes inside the data, where a plain C string
                   // would stop.
                   return bytes ? std::string(reinterpret_cast<const char*>(bytes), size)
                                : std::string();
               })
        .value_or(std::string());
}

std::string main_resource_type(WebKitWebView* view) {
    WebKitURIResponse* response = main_response(view);
    const char* type = response ? webkit_uri_response_get_mime_type(response) : nullptr;
    return type ? type : "";
}

std::string main_resource_header(WebKitWebView* view, const char* name) {
    SoupMessageHeaders* headers = main_headers(view);
    const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
    return value ? value : "";
}

} // namespace platform
