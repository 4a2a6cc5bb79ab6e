#include "engine/resource_data.h"

#include "base/main_loop.h"

#include <libsoup/soup.h>

#include <memory>

namespace platform {
namespace {

WebKitURIResponse* main_response(WebKitWebView* view) {
    WebKitWebResource* resource = view ? webkit_web_view_get_main_resource(view) : nullptr;
    return resource ? webkit_web_resource_get_response(resource) : nullptr;
}

SoupMessageHeaders* main_headers(WebKitWebView* view) {
    WebKitURIResponse* response = main_response(view);
    return response ? webkit_uri_response_get_http_headers(response) : nullptr;
}

struct DataRequest {
    bool done = false;
    std::string bytes;
};

} // namespace

std::string main_resource_data(WebKitWebView* view) {
    WebKitWebResource* resource = view ? webkit_web_view_get_main_resource(view) : nullptr;
    if (!resource)
        return {};
    auto request = std::make_shared<DataRequest>();
    webkit_web_resource_get_data(
        resource, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::shared_ptr<DataRequest>> holder(
                static_cast<std::shared_ptr<DataRequest>*>(data));
            gsize size = 0;
            g_autofree guchar* bytes = webkit_web_resource_get_data_finish(
                WEBKIT_WEB_RESOURCE(source), result, &size, nullptr);
            if (bytes)
                (*holder)->bytes.assign(reinterpret_cast<const char*>(bytes), size);
            (*holder)->done = true;
        },
        new std::shared_ptr<DataRequest>(request));
    wait_until([&] { return request->done; });
    return request->bytes;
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
