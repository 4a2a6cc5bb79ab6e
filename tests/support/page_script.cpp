/*
 * Drives a page through WebKit's asynchronous script calls and makes them look synchronous where a
 * test needs a value. An evaluation hands its result from the finish callback to the caller, who
 * keeps the main loop turning meanwhile.
 */
#include "support/page_script.h"

#include "support/main_loop.h"

#include <memory>

namespace testing_support {
namespace {
struct Result {
    bool done = false;
    std::string json;
};
} // namespace

// Caller and callback share ownership of the result because run_until can give up after its
// default 20 seconds; a callback arriving later then still has somewhere to write. Such a timeout
// also returns an empty string.
std::string page_eval(WebKitWebView* view, const std::string& script) {
    auto result = std::make_shared<Result>();
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* async, gpointer data) {
            std::unique_ptr<std::shared_ptr<Result>> holder(
                static_cast<std::shared_ptr<Result>*>(data));
            g_autoptr(GError) error = nullptr;
            g_autoptr(JSCValue) value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), async, &error);
            if (value) {
                g_autofree char* json = jsc_value_to_json(value, 0);
                (*holder)->json = json ? json : "null";
            }
            (*holder)->done = true;
        },
        new std::shared_ptr<Result>(result));
    run_until([&] { return result->done; });
    return result->json;
}

void page_start(WebKitWebView* view, const std::string& script) {
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

// The false argument makes the request synchronous. The braces keep r local, so several markers
// fit in one script.
std::string script_marking(const std::string& path) {
    return "{ const r = new XMLHttpRequest(); r.open('GET', '" + path + "', false); r.send(); }";
}

std::string page_title(WebKitWebView* view) {
    const char* title = webkit_web_view_get_title(view);
    return title ? title : "";
}

} // namespace testing_support
