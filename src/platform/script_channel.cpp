/*
 * Calls functions in the page's script world and waits for their answers, so the engine's
 * asynchronous interface looks synchronous. call() packs an operation as JSON, run() starts the
 * script and runs the main loop until finish() delivers, the time limit passes or the generation
 * changes, and call() unpacks the reply. The script library is loaded on demand when a document
 * turns out to lack it. Because waiting runs other handlers, the channel can be closed in the
 * middle of a call.
 */
#include "script_channel.h"

#include "errors.h"
#include "gobject_ptr.h"
#include "main_loop.h"
#include "web_context.h"

#include <optional>

namespace platform {

// Shared by run() and finish(), since the engine may answer after run() has given up; whichever
// ends last frees it.
struct ScriptChannel::Pending {
    bool done = false;
    bool interrupted = false;
    // Stays empty when the script returns something other than a string. call() takes that to mean
    // the library is absent.
    std::optional<std::string> value;
    std::string error;
    GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
};

namespace {

void finish(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::shared_ptr<ScriptChannel::Pending>> holder(
        static_cast<std::shared_ptr<ScriptChannel::Pending>*>(data));
    auto& pending = **holder;
    g_autoptr(GError) error = nullptr;
    GObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(
        WEBKIT_WEB_VIEW(source), result, &error));
    // run() sets done when it gives up, so a late answer is collected above and then dropped.
    if (pending.done)
        return;
    pending.done = true;
    if (error) {
        pending.error = error->message;
    } else if (value && jsc_value_is_string(value.get())) {
        g_autofree char* text = jsc_value_to_string(value.get());
        pending.value = text;
    }
}

// A time limit on the main loop, removed when the wait ends first.
struct TimeLimit {
    // The timer holds a pointer to this object, which is why copying is ruled out and the
    // destructor must remove a timer that has not fired.
    explicit TimeLimit(std::chrono::milliseconds limit)
        : id(g_timeout_add(static_cast<guint>(limit.count()), on_timeout, this)) {}
    TimeLimit(const TimeLimit&) = delete;
    TimeLimit& operator=(const TimeLimit&) = delete;
    ~TimeLimit() {
        if (id)
            g_source_remove(id);
    }
    static gboolean on_timeout(gpointer data) {
        auto* self = static_cast<TimeLimit*>(data);
        self->passed = true;
        // Returning G_SOURCE_REMOVE destroys the source, so the id is cleared to keep the
        // destructor from removing it again.
        self->id = 0;
        return G_SOURCE_REMOVE;
    }
    guint id;
    bool passed = false;
};

} // namespace

GVariant* single_argument(const char* name, const std::string& value) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&builder, "{sv}", name, g_variant_new_string(value.c_str()));
    // The engine does not take over a floating reference: we own it and drop it after the call.
    return g_variant_ref_sink(g_variant_builder_end(&builder));
}

ScriptChannel::ScriptChannel(WebKitWebView* view)
    : view_(view), generation_(std::make_shared<int>(0)) {}

ScriptChannel::~ScriptChannel() {
    close();
}

void ScriptChannel::close() {
    // Cleared before the waits are woken, so a call under way and later ones alike end in
    // BrowserGone. Closing twice does no harm.
    view_ = nullptr;
    interrupt();
}

void ScriptChannel::interrupt() {
    // Waits watch the generation: a new one means every call under way has lost its page.
    ++*generation_;
    g_main_context_wakeup(nullptr);
}

void ScriptChannel::grab_focus() {
    if (view_)
        gtk_widget_grab_focus(GTK_WIDGET(view_));
}

std::optional<std::string> ScriptChannel::run(const char* body, const std::string& argument) {
    if (!view_)
        throw BrowserGone();
    // The wait runs other handlers, which may drop the last other reference to this channel.
    auto self = shared_from_this();
    auto pending = std::make_shared<Pending>();
    g_autoptr(GVariant) arguments = single_argument("a", argument);
    webkit_web_view_call_async_javascript_function(view_, body, -1, arguments, kScriptWorld,
                                                   nullptr, pending->cancellable.get(), finish,
                                                   new std::shared_ptr<Pending>(pending));

    TimeLimit limit(timeout);
    std::shared_ptr<int> generation = generation_;
    // If the count is 3 here and interrupt() makes it 4, the wait ends although the page has not
    // answered.
    const int started = *generation;
    wait_until([&] { return pending->done || limit.passed || *generation != started; });
    // A finished answer wins, even if the limit passed or the page was lost in the meantime.
    if (pending->done && pending->error.empty())
        return pending->value;
    // Cancelling still leads to a later call of finish(); marking the call done makes it ignore
    // that result.
    g_cancellable_cancel(pending->cancellable.get());
    pending->done = true;
    // A lost page is tested first, as it also explains a timeout or a script error that came with
    // it.
    if (*generation != started || !view_)
        throw BrowserGone();
    if (limit.passed)
        throw PageDidNotAnswer();
    if (quit_requested())
        throw BrowserGone();
    throw ScriptError(pending->error);
}

void ScriptChannel::install_library() {
    // Calling eval indirectly runs the library in the global scope, so its definitions outlast
    // this call and serve later ones in the same document.
    run("(0, eval)(a); return null;", script_library_source());
}

Json ScriptChannel::call(std::string_view operation, const Json& arguments) {
    // The arguments are encoded twice: [1] travels as the string "[1]" inside the request, and
    // invoke receives it as text.
    Json::Object request{{"op", std::string(operation)}, {"args", arguments.dump()}};
    const std::string argument = Json(std::move(request)).dump();
    // Each document gets the library on its first call; later calls find it in place.
    constexpr const char* body = "if (typeof zelvane === 'undefined') return null;"
                                 "const r = JSON.parse(a); return zelvane.invoke(r.op, r.args);";
    std::optional<std::string> answer = run(body, argument);
    if (!answer) {
        // A missing library makes the body return before invoke, so the operation has not run yet
        // and can be sent again. Each of the up to three runs has its own time limit.
        install_library();
        answer = run(body, argument);
        if (!answer)
            throw ScriptError("The page's script support could not be loaded");
    }
    Json envelope = Json::parse(*answer);
    // A reply without a Boolean "ok" counts as a refusal. Testing the type first keeps as_bool()
    // from throwing a type mismatch in place of the page's own message.
    if (!envelope["ok"].is_bool() || !envelope["ok"].as_bool()) {
        const Json& error = envelope["error"];
        throw ScriptError(error.is_string() ? error.as_string() : "The page refused the call");
    }
    return envelope["value"];
}

} // namespace platform
