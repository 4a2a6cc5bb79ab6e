#include "engine/script_channel.h"

#include "base/errors.h"
#include "base/gobject_ptr.h"
#include "base/main_loop.h"
#include "engine/web_context.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

struct ScriptChannel::Pending {
    Pending(std::weak_ptr<ScriptChannel> owner, int generation, unsigned long document)
        : channel(std::move(owner)), generation(generation), document(document) {}
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    ~Pending() {
        if (hang_watch)
            g_source_remove(hang_watch);
    }

    bool done = false;
    std::optional<std::string> value;
    std::string error;
    GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
    std::weak_ptr<ScriptChannel> channel;
    int generation;
    unsigned long document; // the one it was sent to
    // Marks the page as not answering when the call outlives the bound.
    guint hang_watch = 0;
    std::function<void(bool)> then;
};

namespace {

// A page that leaves a call unanswered this long is taken to be hung, as the engine does with
// its own requests.
constexpr guint kHangBoundMs = 3000;

void finish(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::shared_ptr<ScriptChannel::Pending>> holder(
        static_cast<std::shared_ptr<ScriptChannel::Pending>*>(data));
    auto& pending = **holder;
    g_autoptr(GError) error = nullptr;
    GObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(
        WEBKIT_WEB_VIEW(source), result, &error));
    if (pending.hang_watch) {
        g_source_remove(pending.hang_watch);
        pending.hang_watch = 0;
    }
    bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    // Any answer, even a late one, shows that the page's process runs.
    if (!cancelled)
        if (auto channel = pending.channel.lock())
            channel->answered(pending.generation);
    if (pending.done)
        return;
    pending.done = true;
    if (error) {
        pending.error = error->message;
    } else if (value && jsc_value_is_string(value.get())) {
        g_autofree char* text = jsc_value_to_string(value.get());
        pending.value = text;
    }
    if (pending.then)
        pending.then(!error);
}

gboolean on_hang(gpointer data) {
    auto* pending = static_cast<ScriptChannel::Pending*>(data);
    pending->hang_watch = 0;
    if (auto channel = pending->channel.lock())
        channel->overdue(pending->generation, pending->document);
    return G_SOURCE_REMOVE;
}

// A time limit on the main loop, removed when the wait ends first.
struct TimeLimit {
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
    view_ = nullptr;
    interrupt();
}

void ScriptChannel::interrupt() {
    // Waits watch the generation: a new one means every call under way has lost its page.
    ++*generation_;
    ++document_;
    overdue_ = false;
    g_main_context_wakeup(nullptr);
}

void ScriptChannel::document_replaced() {
    ++document_;
    // A document that commits comes from a process that runs.
    overdue_ = false;
    g_main_context_wakeup(nullptr);
}

void ScriptChannel::set_dialog_open(bool open) {
    dialog_open_ = open;
    g_main_context_wakeup(nullptr);
}

bool ScriptChannel::blocked() const {
    return view_ &&
           (dialog_open_ || overdue_ || !webkit_web_view_get_is_web_process_responsive(view_));
}

std::string ScriptChannel::page_name() const {
    return std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "/" + std::to_string(document_);
}

void ScriptChannel::grab_focus() {
    if (view_)
        gtk_widget_grab_focus(GTK_WIDGET(view_));
}

std::shared_ptr<ScriptChannel::Pending> ScriptChannel::start(const char* body,
                                                             const std::string& argument) {
    auto pending = std::make_shared<Pending>(weak_from_this(), *generation_, document_);
    g_autoptr(GVariant) arguments = single_argument("a", argument);
    webkit_web_view_call_async_javascript_function(view_, body, -1, arguments, kScriptWorld,
                                                   nullptr, pending->cancellable.get(), finish,
                                                   new std::shared_ptr<Pending>(pending));
    pending->hang_watch = g_timeout_add(kHangBoundMs, on_hang, pending.get());
    return pending;
}

void ScriptChannel::send(const char* body, const std::string& argument,
                         std::function<void(bool)> then) {
    if (!view_)
        throw BrowserGone();
    start(body, argument)->then = std::move(then);
}

std::optional<std::string> ScriptChannel::run(const char* body, const std::string& argument) {
    if (!view_ || quit_requested())
        throw BrowserGone();
    if (blocked())
        throw PageDidNotAnswer(page_name());
    // Nothing is sent that could not be waited for.
    check_wait_allowed();
    // The wait runs other handlers, which may drop the last other reference to this channel.
    auto self = shared_from_this();
    auto pending = start(body, argument);

    TimeLimit limit(timeout);
    std::shared_ptr<int> generation = generation_;
    const int started = *generation;
    const unsigned long document = document_;
    const std::string page = page_name();
    // An answer from a document that was replaced meanwhile may come from either one, and a call
    // into a document that goes away may never be answered: both end the wait.
    wait_until([&] {
        return pending->done || limit.passed || *generation != started || document_ != document ||
               blocked();
    });
    bool replaced = document_ != document;
    if (pending->done && pending->error.empty() && !replaced)
        return pending->value;
    bool hung = blocked();
    // A call left to a hung page keeps its place: its late answer tells that the page is back.
    if (!hung)
        g_cancellable_cancel(pending->cancellable.get());
    pending->done = true;
    if (*generation != started || !view_ || quit_requested())
        throw BrowserGone();
    if (replaced)
        throw DocumentReplaced();
    if (limit.passed || hung)
        throw PageDidNotAnswer(page);
    throw ScriptError(pending->error);
}

void ScriptChannel::overdue(int generation, unsigned long document) {
    // A call to a document that was replaced may never be answered: it tells nothing about the
    // one shown now.
    if (generation != *generation_ || document != document_ || overdue_ || !view_)
        return;
    overdue_ = true;
    g_main_context_wakeup(nullptr);
    if (on_answering_changed)
        on_answering_changed();
}

void ScriptChannel::answered(int generation) {
    if (generation != *generation_ || !overdue_)
        return;
    overdue_ = false;
    if (on_answering_changed)
        on_answering_changed();
}

void ScriptChannel::install_library() {
    run("(0, eval)(a); return null;", script_library_source());
}

Json ScriptChannel::call(std::string_view operation, const Json& arguments,
                         std::optional<unsigned long> document) {
    if (document && *document != document_ && view_)
        throw DocumentReplaced();
    Json::Object request{{"op", std::string(operation)}, {"args", arguments.dump()}};
    const std::string argument = Json(std::move(request)).dump();
    // Each document gets the library on its first call; later calls find it in place.
    constexpr const char* body = "if (typeof zelvane === 'undefined') return null;"
                                 "const r = JSON.parse(a); return zelvane.invoke(r.op, r.args);";
    const unsigned long serial = document_;
    std::optional<std::string> answer = run(body, argument);
    if (!answer) {
        install_library();
        answer = run(body, argument);
        // The library went with its document: the call belonged to that one.
        if (!answer && document_ != serial)
            throw DocumentReplaced();
        if (!answer)
            throw ScriptError("The page's script support could not be loaded");
    }
    Json envelope = Json::parse(*answer);
    if (!envelope["ok"].is_bool() || !envelope["ok"].as_bool()) {
        const Json& error = envelope["error"];
        throw ScriptError(error.is_string() ? error.as_string() : "The page refused the call");
    }
    return envelope["value"];
}

} // namespace platform
