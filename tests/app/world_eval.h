#pragma once

#include "support/main_loop.h"

#include <webkit2/webkit2.h>

#include <string>

namespace testing_support {

// Runs a script in the page's private script world of the program, where the program's own
// document calls run, and returns its value as JSON text (empty when it threw). Tests use it to
// watch those calls.
inline std::string world_eval(WebKitWebView* view, const std::string& script) {
    struct Result {
        bool done = false;
        std::string json;
    } result;
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), -1, "zelvane", nullptr, nullptr,
        [](GObject* source, GAsyncResult* async, gpointer data) {
            auto* r = static_cast<Result*>(data);
            g_autoptr(JSCValue) value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), async, nullptr);
            if (value) {
                g_autofree char* json = jsc_value_to_json(value, 0);
                r->json = json ? json : "null";
            }
            r->done = true;
        },
        &result);
    run_until([&] { return result.done; });
    return result.json;
}

} // namespace testing_support
