#pragma once

// The least the engine takes to make the Plain Text view's copy of a page: the markup written
// into a blank view of its own that runs no page script, out of design mode and closed in one
// call, and the copy's text read, in one round trip. No library of ours, no channel, no list:
// the yardstick the view is held against.

#include "base/gobject_ptr.h"
#include "page_bench.h"
#include "support/main_loop.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

namespace bench {

struct CopyFloor {
    double ms;
    std::size_t characters; // of the copy's text
};

inline CopyFloor copy_floor(const std::string& markup) {
    using namespace std::chrono_literals;
    g_autoptr(WebKitSettings) settings = webkit_settings_new();
    webkit_settings_set_enable_javascript_markup(settings, FALSE);
    webkit_settings_set_auto_load_images(settings, FALSE);
    struct Window {
        GtkWidget* widget = gtk_offscreen_window_new();
        ~Window() { gtk_widget_destroy(widget); }
    } window;
    gtk_window_set_default_size(GTK_WINDOW(window.widget), 800, 600);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings, nullptr));
    gtk_container_add(GTK_CONTAINER(window.widget), view);
    gtk_widget_show_all(window.widget);
    bool blank = false;
    const gulong loaded = g_signal_connect(
        view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
            if (event == WEBKIT_LOAD_FINISHED)
                *static_cast<bool*>(done) = true;
        }),
        &blank);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "about:blank");
    if (!testing_support::run_until([&] { return blank; }, 30s))
        throw std::runtime_error("the yardstick's blank view did not load");
    g_signal_handler_disconnect(view, loaded);

    struct Answer {
        bool done = false;
        double length = -1;
        std::string error;
    } answer;
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "markup", "s", markup.c_str());
    const char* body = "document.designMode = 'on'; document.open(); document.write(markup);"
                       "document.designMode = 'off'; document.close();"
                       "return document.body ? document.body.innerText.length : -1;";
    const auto start = Clock::now();
    webkit_web_view_call_async_javascript_function(
        WEBKIT_WEB_VIEW(view), body, -1, g_variant_dict_end(&arguments), nullptr, nullptr, nullptr,
        [](GObject* object, GAsyncResult* result, gpointer data) {
            auto& a = *static_cast<Answer*>(data);
            g_autoptr(GError) error = nullptr;
            g_autoptr(JSCValue) value = webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(object), result, &error);
            if (value)
                a.length = jsc_value_to_double(value);
            else
                a.error = error ? error->message : "no answer";
            a.done = true;
        },
        &answer);
    if (!testing_support::run_until([&] { return answer.done; }, 300s))
        throw std::runtime_error("the yardstick's copy did not answer");
    const double ms = ms_since(start);
    if (!answer.error.empty() || answer.length < 0)
        throw std::runtime_error("the yardstick's copy failed: " + answer.error);
    return {ms, static_cast<std::size_t>(answer.length)};
}

} // namespace bench
