// Runs inside every web process of the program. It lets the browser read the documents of all
// frames of a page, of any origin, in one request: the browser's own script calls reach only the
// top document. It answers these messages of the browser, which page scripts can neither see nor
// send:
//   "zelvane.tree" (s operation, s arguments): for every frame of the page, what our script
//     library's frameReport gives, as one JSON array of {"frame": id, "report": ...};
//   "zelvane.frame" (t frame, s document, s operation, s arguments): the report of that frame
//     alone, the operation run only if the frame still shows that document ("" for any); ""
//     when the frame is gone;
//   "zelvane.top" (s document, s operation, s arguments, s releases): what our script library's
//     invokeNow gives in the page's top document, for a document where the engine refuses the
//     browser's own scripts (a page served with "Content-Security-Policy: sandbox");
//   "zelvane.alive": an empty answer, as soon as the process turns to its messages.
// The engine reports only frames whose pages may run scripts (window-object-cleared); the top
// frame is asked for directly, so that a sandboxed top document is read too.
// Scripts run in the program's private script world, the one its other scripts use.

#include "base/gobject_ptr.h"

#include <webkit2/webkit-web-extension.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using platform::GObjectPtr;

// A frame seen in our world, forgotten once the engine drops it.
struct KnownFrame {
    explicit KnownFrame(WebKitFrame* frame, guint64 page)
        : page(page), id(webkit_frame_get_id(frame)) {
        g_weak_ref_init(&ref, frame);
    }
    ~KnownFrame() { g_weak_ref_clear(&ref); }
    KnownFrame(const KnownFrame&) = delete;
    KnownFrame& operator=(const KnownFrame&) = delete;

    GWeakRef ref;
    guint64 page;
    guint64 id; // the engine's, unique in the process and kept across the frame's navigations
};

struct Extension {
    WebKitScriptWorld* world = nullptr; // lives as long as the process
    std::string library;
    // In the order they were first seen, with their ids: a page of 500 frames tells of each
    // frame at least twice, and a scan of the list each time cost a quarter of a second.
    std::vector<std::unique_ptr<KnownFrame>> frames;
    std::unordered_set<guint64> ids;
    // The list's length after it was last rid of dropped frames.
    std::size_t swept = 0;
};

Extension& extension() {
    static Extension* instance = new Extension(); // lives as long as the process
    return *instance;
}

// The frame, with a reference of its own, or null once the engine dropped it.
WebKitFrame* take(KnownFrame& known) {
    return static_cast<WebKitFrame*>(g_weak_ref_get(&known.ref));
}

void forget_dropped_frames() {
    Extension& self = extension();
    std::erase_if(self.frames, [&self](const std::unique_ptr<KnownFrame>& known) {
        g_autoptr(WebKitFrame) frame = take(*known);
        if (frame)
            return false;
        self.ids.erase(known->id);
        return true;
    });
    self.swept = self.frames.size();
}

void window_object_cleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    Extension& self = extension();
    if (!self.ids.insert(webkit_frame_get_id(frame)).second)
        return;
    // Rid of dropped frames once the list has doubled since: a page that makes and drops frames
    // keeps it short, and a page that only adds them is not walked once a frame.
    if (self.frames.size() >= 2 * self.swept + 16)
        forget_dropped_frames();
    self.frames.push_back(std::make_unique<KnownFrame>(frame, webkit_web_page_get_id(page)));
}

std::string text_of(JSCValue* value) {
    g_autofree char* text = jsc_value_to_string(value);
    return text ? text : "";
}

// Runs `script` in the frame's document, in our world, with our library loaded; gives the string
// it evaluates to, or nothing when the frame has no document to run it in or the script threw.
bool evaluate(WebKitFrame* frame, const std::string& script, std::string& result) {
    // A frame that has left its page has no context to run in. The context is asked for first
    // through the call that answers null for such a frame: the other one crashes on it, and a
    // frame's address does not tell (the engine keeps the last one it gave).
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (!webkit_frame_get_javascript_context_for_script_world(frame, extension().world))
        return false;
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_autoptr(JSCContext) context =
        webkit_frame_get_js_context_for_script_world(frame, extension().world);
    if (!context)
        return false;
    g_autoptr(JSCValue) present = jsc_context_evaluate(context, "typeof zelvane", -1);
    if (!jsc_value_is_string(present) || text_of(present) == "undefined") {
        const std::string& library = extension().library;
        g_autoptr(JSCValue) loaded =
            jsc_context_evaluate(context, library.data(), static_cast<gssize>(library.size()));
        if (!loaded || jsc_context_get_exception(context)) {
            jsc_context_clear_exception(context);
            return false;
        }
    }
    g_autoptr(JSCValue) value =
        jsc_context_evaluate(context, script.data(), static_cast<gssize>(script.size()));
    if (jsc_context_get_exception(context)) {
        jsc_context_clear_exception(context);
        return false;
    }
    if (!jsc_value_is_string(value))
        return false;
    result = text_of(value);
    return true;
}

// A JSON string literal of the text (the texts here are our own and JSON already).
std::string quoted(const char* text) {
    std::string out = "\"";
    for (const char* p = text; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            g_snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string report_script(const char* operation, const char* arguments, const char* document) {
    return "zelvane.frameReport(" + quoted(operation) + ", " + quoted(arguments) + ", " +
           quoted(document) + ")";
}

// The page's top frame. The engine reports no frame to us whose document may run no script
// (window-object-cleared): the top one is asked for by the page.
WebKitFrame* main_frame(WebKitWebPage* page) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    return webkit_web_page_get_main_frame(page);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

// The page's frames, each with a reference of its own, the top one first. Taken before any
// script runs: a script can add or remove frames (a navigation, a page that builds frames, our
// own reads), and the engine then changes the list of known frames while the walk is still under
// way.
std::vector<GObjectPtr<WebKitFrame>> frames_of(WebKitWebPage* page) {
    forget_dropped_frames();
    std::vector<GObjectPtr<WebKitFrame>> frames;
    WebKitFrame* top = main_frame(page);
    if (top)
        frames.push_back(GObjectPtr<WebKitFrame>::ref(top));
    const guint64 id = webkit_web_page_get_id(page);
    for (auto& known : extension().frames) {
        if (known->page != id)
            continue;
        if (GObjectPtr<WebKitFrame> frame{take(*known)}; frame && frame.get() != top)
            frames.push_back(std::move(frame));
    }
    return frames;
}

// Tells the browser, a few times a second while a long walk of many frames runs, that we are at
// work on its request: it then does not take the busy page as hung.
class WorkReports {
public:
    explicit WorkReports(WebKitWebPage* page) : page_(page), last_(g_get_monotonic_time()) {}
    void working() {
        const gint64 now = g_get_monotonic_time();
        if (now - last_ < kEveryUs)
            return;
        last_ = now;
        webkit_web_page_send_message_to_view(
            page_, webkit_user_message_new("zelvane.working", nullptr), nullptr, nullptr, nullptr);
    }

private:
    static constexpr gint64 kEveryUs = 50'000;
    WebKitWebPage* page_;
    gint64 last_;
};

std::string tree(WebKitWebPage* page, const char* operation, const char* arguments) {
    const std::string script = report_script(operation, arguments, "");
    std::string answer = "[";
    bool first = true;
    WorkReports reports(page);
    for (const auto& frame : frames_of(page)) {
        reports.working();
        std::string report;
        if (!evaluate(frame.get(), script, report))
            continue;
        if (!first)
            answer += ",";
        first = false;
        answer += "{\"frame\":" + std::to_string(webkit_frame_get_id(frame.get())) +
                  ",\"report\":" + report + "}";
    }
    return answer + "]";
}

std::string frame_call(WebKitWebPage* page, guint64 frame_id, const char* document,
                       const char* operation, const char* arguments) {
    const std::string script = report_script(operation, arguments, document);
    for (const auto& frame : frames_of(page)) {
        if (webkit_frame_get_id(frame.get()) != frame_id)
            continue;
        std::string report;
        if (evaluate(frame.get(), script, report))
            return report;
        break;
    }
    return {};
}

std::string top_call(WebKitWebPage* page, const char* document, const char* operation,
                     const char* arguments, const char* releases) {
    WebKitFrame* top = main_frame(page);
    const std::string script = "zelvane.invokeNow(" + quoted(operation) + ", " + quoted(arguments) +
                               ", " + quoted(document) + ", " + quoted(releases) + ")";
    std::string answer;
    if (!top || !evaluate(top, script, answer))
        return {};
    return answer;
}

gboolean message_received(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
    const char* name = webkit_user_message_get_name(message);
    GVariant* parameters = webkit_user_message_get_parameters(message);
    std::string answer;
    if (g_str_equal(name, "zelvane.tree") && parameters &&
        g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ss)"))) {
        const char* operation = nullptr;
        const char* arguments = nullptr;
        g_variant_get(parameters, "(&s&s)", &operation, &arguments);
        answer = tree(page, operation, arguments);
    } else if (g_str_equal(name, "zelvane.frame") && parameters &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(tsss)"))) {
        guint64 frame = 0;
        const char* document = nullptr;
        const char* operation = nullptr;
        const char* arguments = nullptr;
        g_variant_get(parameters, "(t&s&s&s)", &frame, &document, &operation, &arguments);
        answer = frame_call(page, frame, document, operation, arguments);
    } else if (g_str_equal(name, "zelvane.top") && parameters &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssss)"))) {
        const char* document = nullptr;
        const char* operation = nullptr;
        const char* arguments = nullptr;
        const char* releases = nullptr;
        g_variant_get(parameters, "(&s&s&s&s)", &document, &operation, &arguments, &releases);
        answer = top_call(page, document, operation, arguments, releases);
    } else if (g_str_equal(name, "zelvane.alive")) {
        // Answered as soon as the process turns to its messages: it runs.
    } else {
        return FALSE;
    }
    // The reply takes over the floating message.
    webkit_user_message_send_reply(
        message, webkit_user_message_new(name, g_variant_new_string(answer.c_str())));
    return TRUE;
}

void page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "user-message-received", G_CALLBACK(message_received), nullptr);
}

} // namespace

extern "C" G_MODULE_EXPORT void
webkit_web_extension_initialize_with_user_data(WebKitWebExtension* web_extension,
                                               const GVariant* user_data) {
    Extension& self = extension();
    auto* data = const_cast<GVariant*>(user_data);
    if (data && g_variant_is_of_type(data, G_VARIANT_TYPE("(ss)"))) {
        const char* world = nullptr;
        const char* library = nullptr;
        g_variant_get(data, "(&s&s)", &world, &library);
        self.world = webkit_script_world_new_with_name(world);
        self.library = library;
    }
    if (!self.world)
        return;
    g_signal_connect(self.world, "window-object-cleared", G_CALLBACK(window_object_cleared),
                     nullptr);
    g_signal_connect(web_extension, "page-created", G_CALLBACK(page_created), nullptr);
}
