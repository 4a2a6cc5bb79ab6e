#include "engine/script_channel.h"

#include "base/errors.h"
#include "base/gobject_ptr.h"
#include "base/main_loop.h"
#include "base/settings.h"
#include "engine/web_context.h"
#include "script_errors.h"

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
    // When it was sent, for a call that the page answers at once (no promise): once our library
    // said that it is at work after that, the page runs our call and no script of its own can
    // run before our call ends, so the rest of the wait is our own work, bounded by the timeout.
    gint64 sent_at = 0;
    std::function<void(bool)> then;
};

ObjectHandle::ObjectHandle(std::weak_ptr<ScriptChannel> channel, std::string page_document,
                           long long handle)
    : channel_(std::move(channel)), page_document_(std::move(page_document)), handle_(handle) {
    if (auto owner = channel_.lock())
        owner->adopt(page_document_, handle_);
}

ObjectHandle::~ObjectHandle() {
    if (auto owner = channel_.lock())
        owner->release(page_document_, handle_);
}

namespace {

constexpr const char* kObjectGone = "The object is no longer part of the page";

// A page that leaves a call unanswered this long (the setting HangBoundMs) is taken to be hung,
// as the engine does with its own requests, unless our scripts in it said meanwhile that they
// are still at work on our calls.
guint hang_bound_ms() {
    return static_cast<guint>(settings().hang_bound_ms);
}

// Ends a call with its answer: a text, nothing, or an error.
void complete(ScriptChannel::Pending& pending, GError* error, std::optional<std::string> value) {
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
    if (error)
        pending.error = error->message;
    else
        pending.value = std::move(value);
    if (pending.then)
        pending.then(!error);
}

void finish(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::shared_ptr<ScriptChannel::Pending>> holder(
        static_cast<std::shared_ptr<ScriptChannel::Pending>*>(data));
    g_autoptr(GError) error = nullptr;
    GObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(
        WEBKIT_WEB_VIEW(source), result, &error));
    std::optional<std::string> text;
    if (!error && value && jsc_value_is_string(value.get())) {
        g_autofree char* answer = jsc_value_to_string(value.get());
        text = answer;
    }
    complete(**holder, error, std::move(text));
}

void finish_message(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::shared_ptr<ScriptChannel::Pending>> holder(
        static_cast<std::shared_ptr<ScriptChannel::Pending>*>(data));
    g_autoptr(GError) error = nullptr;
    GObjectPtr<WebKitUserMessage> reply(
        webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, &error));
    std::optional<std::string> text;
    GVariant* parameters = reply ? webkit_user_message_get_parameters(reply.get()) : nullptr;
    if (!error && parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING))
        text = g_variant_get_string(parameters, nullptr);
    complete(**holder, error, std::move(text));
}

gboolean on_hang(gpointer data) {
    auto* pending = static_cast<ScriptChannel::Pending*>(data);
    auto channel = pending->channel.lock();
    // A page busy with our own large request, or laying out the large document it has just
    // loaded, is not hung: the watch looks again one bound later.
    if (channel && (channel->settling() ||
                    channel->working_within(std::chrono::milliseconds(hang_bound_ms()))))
        return G_SOURCE_CONTINUE;
    if (channel && pending->sent_at != 0 &&
        channel->working_within(
            std::chrono::milliseconds((g_get_monotonic_time() - pending->sent_at) / 1000)))
        return G_SOURCE_CONTINUE;
    pending->hang_watch = 0;
    if (channel)
        channel->overdue(pending->generation, pending->document);
    return G_SOURCE_REMOVE;
}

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
    forget_page_document();
    overdue_ = false;
    last_work_ = 0;
    settled_at_ = 0;
    g_main_context_wakeup(nullptr);
}

void ScriptChannel::forget_page_document() {
    ++document_;
    // The next document names itself with its first answer; the objects of this one went
    // with it.
    page_document_.clear();
    released_.clear();
    unadopted_.clear();
}

void ScriptChannel::document_replaced() {
    forget_page_document();
    // A document that commits comes from a process that runs.
    overdue_ = false;
    last_work_ = 0;
    settled_at_ = 0;
    g_main_context_wakeup(nullptr);
}

void ScriptChannel::set_dialog_open(bool open) {
    dialog_open_ = open;
    g_main_context_wakeup(nullptr);
}

bool ScriptChannel::blocked() const {
    // The engine takes a web process that runs our long script as unresponsive too; our scripts'
    // word that they are at work tells the two apart.
    return view_ && (dialog_open_ || overdue_ ||
                     (!webkit_web_view_get_is_web_process_responsive(view_) && !settling() &&
                      !working_within(std::chrono::milliseconds(hang_bound_ms()))));
}

void ScriptChannel::working() {
    last_work_ = g_get_monotonic_time();
    // A page that reports runs: it answers again.
    answered(*generation_);
}

bool ScriptChannel::working_within(std::chrono::milliseconds span) const {
    return last_work_ != 0 &&
           g_get_monotonic_time() - last_work_ <=
               std::chrono::duration_cast<std::chrono::microseconds>(span).count();
}

void ScriptChannel::settle(std::chrono::milliseconds span) {
    settled_at_ = g_get_monotonic_time() +
                  std::chrono::duration_cast<std::chrono::microseconds>(span).count();
}

bool ScriptChannel::settling() const {
    return g_get_monotonic_time() < settled_at_;
}

const char* ScriptChannel::why_blocked() const {
    return dialog_open_ ? PageDidNotAnswer::kDialog : PageDidNotAnswer::kBusy;
}

std::string ScriptChannel::page_name() const {
    return std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "/" + std::to_string(document_);
}

void ScriptChannel::grab_focus() {
    if (view_)
        gtk_widget_grab_focus(GTK_WIDGET(view_));
}

std::shared_ptr<ScriptChannel::Pending>
ScriptChannel::start(const char* body, const std::string& argument, bool may_take_long) {
    auto pending = std::make_shared<Pending>(weak_from_this(), *generation_, document_);
    g_autoptr(GVariant) arguments = single_argument("a", argument);
    webkit_web_view_call_async_javascript_function(view_, body, -1, arguments, kScriptWorld,
                                                   nullptr, pending->cancellable.get(), finish,
                                                   new std::shared_ptr<Pending>(pending));
    if (!may_take_long && watch_hangs)
        pending->hang_watch = g_timeout_add(hang_bound_ms(), on_hang, pending.get());
    return pending;
}

void ScriptChannel::send(const char* body, const std::string& argument,
                         std::function<void(bool)> then) {
    if (!view_)
        throw BrowserGone();
    start(body, argument)->then = std::move(then);
}

void ScriptChannel::ask_alive(std::chrono::milliseconds bound) {
    if (!view_)
        throw BrowserGone();
    // Our module answers it without running any script, so a page that refuses our scripts
    // answers it too.
    send_message("zelvane.alive", nullptr, bound);
}

std::shared_ptr<ScriptChannel::Pending>
ScriptChannel::send_message(const char* name, GVariant* parameters,
                            std::chrono::milliseconds hang_bound) {
    auto pending = std::make_shared<Pending>(weak_from_this(), *generation_, document_);
    webkit_web_view_send_message_to_page(view_, webkit_user_message_new(name, parameters),
                                         pending->cancellable.get(), finish_message,
                                         new std::shared_ptr<Pending>(pending));
    if (watch_hangs)
        pending->hang_watch =
            g_timeout_add(static_cast<guint>(hang_bound.count()), on_hang, pending.get());
    return pending;
}

void ScriptChannel::process_ran() {
    answered(*generation_);
}

std::optional<std::string> ScriptChannel::run(const char* body, const std::string& argument,
                                              bool watch_hang,
                                              std::optional<std::chrono::milliseconds> bound) {
    if (!view_ || quit_requested() || (served_gone && served_gone()))
        throw BrowserGone();
    if (blocked())
        throw PageDidNotAnswer(page_name(), why_blocked());
    // Nothing is sent that could not be waited for.
    check_wait_allowed();
    // The wait runs other handlers, which may drop the last other reference to this channel.
    auto self = shared_from_this();
    auto pending = start(body, argument, !watch_hang);
    if (!bound)
        pending->sent_at = g_get_monotonic_time();
    return wait_for(pending, bound.value_or(timeout));
}

std::string ScriptChannel::run_message(const char* name, GVariant* parameters,
                                       const char* failure) {
    g_autoptr(GVariant) owned = g_variant_ref_sink(parameters);
    if (!view_ || quit_requested())
        throw BrowserGone();
    if (blocked())
        throw PageDidNotAnswer(page_name(), why_blocked());
    check_wait_allowed();
    auto self = shared_from_this();
    auto pending = send_message(name, owned, std::chrono::milliseconds(hang_bound_ms()));
    pending->sent_at = g_get_monotonic_time();
    try {
        return wait_for(pending, timeout).value_or("");
    } catch (const ScriptError& e) {
        throw ScriptError(std::string(failure) + e.what());
    }
}

std::optional<std::string> ScriptChannel::wait_for(const std::shared_ptr<Pending>& pending,
                                                   std::chrono::milliseconds bound) {
    std::shared_ptr<int> generation = generation_;
    const int started = *generation;
    const unsigned long document = document_;
    const std::string page = page_name();
    // An answer from a document that was replaced meanwhile may come from either one, and a call
    // into a document that goes away may never be answered: both end the wait.
    auto gone = [&] { return served_gone && served_gone(); };
    const bool ended = wait_until(
        [&] {
            return pending->done || *generation != started || document_ != document || blocked() ||
                   gone();
        },
        bound);
    const bool timed_out = !ended && !quit_requested();
    bool replaced = document_ != document;
    if (pending->done && pending->error.empty() && !replaced && !gone())
        return pending->value;
    bool hung = blocked();
    // A call left to a hung page keeps its place: its late answer tells that the page is back.
    if (!hung)
        g_cancellable_cancel(pending->cancellable.get());
    pending->done = true;
    if (*generation != started || !view_ || quit_requested() || gone())
        throw BrowserGone();
    if (replaced)
        throw DocumentReplaced();
    if (timed_out || hung)
        throw PageDidNotAnswer(page, why_blocked());
    throw ScriptError(plain_script_error(pending->error));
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

void ScriptChannel::adopt(const std::string& page_document, long long handle) {
    if (page_document == page_document_)
        std::erase(unadopted_, handle);
}

void ScriptChannel::release(const std::string& page_document, long long handle) {
    if (page_document == page_document_ && view_)
        released_.push_back(handle);
}

void ScriptChannel::answered_by(const std::string& page_document) {
    if (page_document == page_document_)
        return;
    // Another document answers: the handles of the one before went with it.
    page_document_ = page_document;
    released_.clear();
    unadopted_.clear();
}

Json ScriptChannel::call(std::string_view operation, const Json& arguments, const Target& target) {
    // An object kept from a document that went: it never reaches the one shown now.
    if (target.document && *target.document != document_ && view_)
        throw ScriptError(kObjectGone);
    Json::Object request{{"op", std::string(operation)}, {"args", arguments.dump()}};
    if (!target.page_document.empty())
        request.emplace("doc", target.page_document);
    // The objects the program let go of leave the page with this call: no call of their own.
    Json::Array drop;
    for (long long handle : released_)
        drop.emplace_back(handle);
    for (long long handle : unadopted_)
        drop.emplace_back(handle);
    released_.clear();
    unadopted_.clear();
    Json releases;
    if (!drop.empty())
        releases = Json(Json::Object{{"d", page_document_}, {"h", Json(std::move(drop))}});
    std::optional<std::string> answer;
    if (refused_document_ != document_) {
        if (!releases.is_null())
            request.emplace("rel", releases);
        try {
            answer = call_directly(Json(std::move(request)).dump(), target);
        } catch (const ScriptError&) {
            // The engine refuses the browser's own scripts in a document whose page may run
            // none (served with "Content-Security-Policy: sandbox"); our module in the page's
            // process still reaches it, so the document's later calls go there at once.
            answer = call_through_module(operation, arguments, target, releases);
            if (!answer)
                throw;
            refused_document_ = document_;
        }
    } else {
        answer = call_through_module(operation, arguments, target, releases);
        if (!answer)
            throw ScriptError("The page's script support could not be loaded");
    }
    Json envelope = Json::parse(*answer);
    if (envelope["doc"].is_string())
        answered_by(envelope["doc"].as_string());
    if (!envelope["ok"].is_bool() || !envelope["ok"].as_bool()) {
        const Json& error = envelope["error"];
        throw ScriptError(error.is_string() ? error.as_string() : "The page refused the call");
    }
    const Json& value = envelope["value"];
    if (value["$h"].is_number() && value["$d"].is_string() &&
        value["$d"].as_string() == page_document_ && value["$h"].as_number() > 2)
        unadopted_.push_back(static_cast<long long>(value["$h"].as_number()));
    return value;
}

std::optional<std::string> ScriptChannel::call_directly(const std::string& request,
                                                        const Target& target) {
    // Each document gets the library on its first call; later calls find it in place.
    constexpr const char* body = "if (typeof zelvane === 'undefined') return null;"
                                 "const r = JSON.parse(a);"
                                 "return zelvane.invoke(r.op, r.args, r.doc, r.rel);";
    const unsigned long serial = document_;
    const bool watch_hang = !target.waits_in_page;
    const auto bound = target.waits_in_page ? target.waits_in_page : target.works_in_page;
    std::optional<std::string> answer = run(body, request, watch_hang, bound);
    if (!answer) {
        install_library();
        answer = run(body, request, watch_hang, bound);
        // The library went with its document: the call belonged to that one.
        if (!answer && document_ != serial)
            throw DocumentReplaced();
        if (!answer)
            throw ScriptError("The page's script support could not be loaded");
    }
    return answer;
}

std::optional<std::string> ScriptChannel::call_through_module(std::string_view operation,
                                                              const Json& arguments,
                                                              const Target& target,
                                                              const Json& releases) {
    const unsigned long serial = document_;
    std::string answer = run_message(
        "zelvane.top",
        g_variant_new("(ssss)", target.page_document.c_str(), std::string(operation).c_str(),
                      arguments.dump().c_str(), releases.is_null() ? "" : releases.dump().c_str()),
        "The page could not be read: ");
    if (document_ != serial)
        throw DocumentReplaced();
    if (answer.empty())
        return std::nullopt;
    return answer;
}

std::string ScriptChannel::call_frames(std::string_view operation, const Json& arguments) {
    return run_message("zelvane.tree", g_variant_new("(ss)", std::string(operation).c_str(),
                                                     arguments.dump().c_str()));
}

std::string ScriptChannel::call_frame(std::uint64_t frame, const std::string& page_document,
                                      std::string_view operation, const Json& arguments) {
    return run_message("zelvane.frame",
                       g_variant_new("(tsss)", static_cast<guint64>(frame), page_document.c_str(),
                                     std::string(operation).c_str(), arguments.dump().c_str()));
}

} // namespace platform
