#include "url_cache_recorder.h"

#include "base/gobject_ptr.h"
#include "base/guarded.h"
#include "base/settings.h"
#include "url_cache/url_cache.h"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {
namespace {

// The loads under way that may end in the cache, by address: main thread only.
std::unordered_map<std::string, int> fetching;

// Each such load carries a mark on its resource; the mark is dropped when the load is settled,
// or with the resource when its view goes first.
constexpr const char* kFetchMark = "zelvane-url-cache-fetch";

void unmark(gpointer data) {
    std::unique_ptr<std::string> url(static_cast<std::string*>(data));
    auto found = fetching.find(*url);
    if (found != fetching.end() && --found->second <= 0)
        fetching.erase(found);
}

void mark(WebKitWebResource* resource, const char* uri) {
    ++fetching[uri];
    g_object_set_data_full(G_OBJECT(resource), kFetchMark, new std::string(uri), unmark);
}

void settle(WebKitWebResource* resource) {
    g_object_set_data(G_OBJECT(resource), kFetchMark, nullptr);
}

bool is_web_address(const char* uri) {
    const char* scheme = uri ? g_uri_peek_scheme(uri) : nullptr;
    return scheme && (g_str_equal(scheme, "http") || g_str_equal(scheme, "https"));
}

std::int64_t cap_bytes() {
    return static_cast<std::int64_t>(settings().url_cache_mb) * 1024 * 1024;
}

// What the cache keeps: the pictures, style sheets and scripts of the pages, as the user is told.
// Not the pages themselves (a frame's page is one too), whose text is what the user reads, nor
// other data the pages fetch.
enum class Kind {
    Kept,
    KeptIfPicture, // a type that names no kind: a picture all the same when its bytes are one
    NotKept,
};

Kind kind_of(const char* mime_type) {
    std::string type = mime_type ? mime_type : "";
    type = type.substr(0, type.find(';'));
    while (!type.empty() && g_ascii_isspace(type.back()))
        type.pop_back();
    g_autofree char* lower = g_ascii_strdown(type.c_str(), -1);
    std::string_view t = lower;
    if (t.starts_with("image/") || t == "text/css")
        return Kind::Kept;
    for (std::string_view script :
         {"text/javascript", "application/javascript", "application/x-javascript",
          "application/ecmascript", "text/ecmascript"})
        if (t == script)
            return Kind::Kept;
    if (t.empty() || t == "application/octet-stream" || t == "binary/octet-stream" ||
        t == "application/unknown")
        return Kind::KeptIfPicture;
    return Kind::NotKept;
}

// Whether the bytes begin as a picture the engine shows: PNG, GIF, JPEG, WebP, ICO, BMP, AVIF.
bool is_picture(const guchar* data, gsize size) {
    auto starts = [&](std::string_view magic, gsize at = 0) {
        return size >= at + magic.size() &&
               std::string_view(reinterpret_cast<const char*>(data) + at, magic.size()) == magic;
    };
    using namespace std::string_view_literals;
    return starts("\x89PNG\r\n\x1a\n"sv) || starts("GIF87a"sv) || starts("GIF89a"sv) ||
           starts("\xff\xd8\xff"sv) || (starts("RIFF"sv) && starts("WEBP"sv, 8)) ||
           starts("\0\0\1\0"sv) || starts("BM"sv) || starts("ftypavif"sv, 4) ||
           starts("ftypavis"sv, 4);
}

// A response whose body is the resource itself, that the server lets any cache store (not
// "no-store"), and that it does not keep to this user ("private"). Whether it set a cookie cannot
// be told here: the engine keeps "Set-Cookie" from the views.
bool keepable(WebKitURIResponse* response) {
    guint status = webkit_uri_response_get_status_code(response);
    if (status < 200 || status > 299 || status == 204 || status == 205 || status == 206)
        return false;
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    if (!headers)
        return true;
    const char* control = soup_message_headers_get_list(headers, "Cache-Control");
    return !(control && (soup_header_contains(control, "no-store") ||
                         soup_header_contains(control, "private")));
}

void data_received(GObject* source, GAsyncResult* result, gpointer only_picture) {
    auto* resource = WEBKIT_WEB_RESOURCE(source);
    gsize size = 0;
    guchar* data = webkit_web_resource_get_data_finish(resource, result, &size, nullptr);
    const char* uri = webkit_web_resource_get_uri(resource);
    WebKitURIResponse* response = webkit_web_resource_get_response(resource);
    // The engine answers a single zero byte when it no longer holds the bytes (a picture it could
    // not decode drops them at once): there is nothing true to keep then.
    bool dropped = data && size == 1 && data[0] == '\0';
    if (!data || dropped || !is_web_address(uri) || !response ||
        (only_picture && !is_picture(data, size))) {
        g_free(data);
        settle(resource);
        return;
    }
    const char* mime = webkit_uri_response_get_mime_type(response);
    g_autoptr(GBytes) bytes = g_bytes_new_take(data, size);
    guarded([&] { url_cache().Record(uri, mime ? mime : "", bytes, cap_bytes()); });
    // The cache knows of it now.
    settle(resource);
}

// The resources of one view whose bytes are asked for once its page has loaded: while it loads,
// each request for bytes is work for the web process, which is busy with the page itself. Kept on
// the view, so that they go with it.
class Waiting {
public:
    explicit Waiting(WebKitWebView* view) : view_(view) { all().insert(this); }
    ~Waiting() {
        all().erase(this);
        if (idle_)
            g_source_remove(idle_);
        if (timer_)
            g_source_remove(timer_);
    }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

    static Waiting& of(WebKitWebView* view) {
        auto* waiting = static_cast<Waiting*>(g_object_get_data(G_OBJECT(view), kWaitingKey));
        if (!waiting) {
            waiting = new Waiting(view);
            g_object_set_data_full(G_OBJECT(view), kWaitingKey, waiting,
                                   [](gpointer data) { delete static_cast<Waiting*>(data); });
            g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), nullptr);
        }
        return *waiting;
    }

    void add(WebKitWebResource* resource, bool only_picture) {
        resources_.push_back({GObjectPtr<WebKitWebResource>::ref(resource), only_picture});
        ++addresses_[webkit_web_resource_get_uri(resource)];
        if (!webkit_web_view_is_loading(view_))
            fetch_soon();
        // A page that never ends its load does not hold the copies for ever.
        else if (!timer_)
            timer_ = g_timeout_add_seconds(kLongestWaitSeconds, on_timeout, this);
    }

    // A lookup waits for this address: its bytes are asked for now, loaded page or not, and those
    // of the rest of its view after them, a slice at a time: the lookup is the first of many (the
    // Images view looks up every picture in turn), which then find their copies written or on
    // their way rather than each waiting in turn for its own.
    static void hurry(const std::string& url) {
        for (Waiting* waiting : all()) {
            if (!waiting->addresses_.contains(url))
                continue;
            auto& resources = waiting->resources_;
            auto it = std::find_if(resources.begin(), resources.end(), [&](const Resource& r) {
                const char* uri = webkit_web_resource_get_uri(r.resource.get());
                return uri && url == uri;
            });
            if (it != resources.end())
                waiting->fetch(waiting->take(it));
            waiting->fetch_soon();
            return;
        }
    }

private:
    struct Resource {
        GObjectPtr<WebKitWebResource> resource;
        bool only_picture;
    };

    static constexpr const char* kWaitingKey = "zelvane-url-cache-waiting";
    static constexpr guint kLongestWaitSeconds = 10;
    // Asked for at a time: the window keeps answering meanwhile.
    static constexpr std::size_t kSlice = 64;

    static std::set<Waiting*>& all() {
        static std::set<Waiting*> waiting;
        return waiting;
    }

    // Takes the resource out of those that wait.
    Resource take(std::deque<Resource>::iterator it) {
        Resource resource = std::move(*it);
        resources_.erase(it);
        auto address = addresses_.find(webkit_web_resource_get_uri(resource.resource.get()));
        if (address != addresses_.end() && --address->second <= 0)
            addresses_.erase(address);
        return resource;
    }

    static void fetch(const Resource& r) {
        webkit_web_resource_get_data(r.resource.get(), nullptr, data_received,
                                     GINT_TO_POINTER(r.only_picture));
    }

    static void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
        guarded([&] {
            if (event == WEBKIT_LOAD_FINISHED)
                of(view).fetch_soon();
            // The page that holds the bytes is about to go: they are asked for before it does.
            else if (event == WEBKIT_LOAD_STARTED)
                while (of(view).fetch_slice()) {
                }
        });
    }

    static gboolean on_timeout(gpointer data) {
        auto* waiting = static_cast<Waiting*>(data);
        waiting->timer_ = 0;
        guarded([&] { waiting->fetch_soon(); });
        return G_SOURCE_REMOVE;
    }

    // After what the window has to draw and answer.
    void fetch_soon() {
        if (!idle_ && !resources_.empty())
            idle_ = g_idle_add_full(G_PRIORITY_LOW, on_idle, this, nullptr);
    }

    static gboolean on_idle(gpointer data) {
        auto* waiting = static_cast<Waiting*>(data);
        bool more = false;
        guarded([&] { more = waiting->fetch_slice(); });
        if (!more)
            waiting->idle_ = 0;
        return more ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    }

    // True while more wait.
    bool fetch_slice() {
        for (std::size_t n = 0; n < kSlice && !resources_.empty(); ++n)
            fetch(take(resources_.begin()));
        return !resources_.empty();
    }

    WebKitWebView* view_; // owns this
    std::deque<Resource> resources_;
    // Their addresses, with how many of each.
    std::unordered_map<std::string, int> addresses_;
    guint idle_ = 0;
    guint timer_ = 0;
};

void resource_finished(WebKitWebResource* resource, gpointer view) {
    WebKitURIResponse* response = webkit_web_resource_get_response(resource);
    Kind kind = response ? kind_of(webkit_uri_response_get_mime_type(response)) : Kind::NotKept;
    if (cap_bytes() <= 0 || kind == Kind::NotKept || !keepable(response) ||
        !is_web_address(webkit_web_resource_get_uri(resource))) {
        settle(resource);
        return;
    }
    // What could never be kept is not copied out of the engine either.
    guint64 announced = webkit_uri_response_get_content_length(response);
    if (announced > static_cast<guint64>(cap_bytes())) {
        settle(resource);
        return;
    }
    Waiting::of(WEBKIT_WEB_VIEW(view)).add(resource, kind == Kind::KeptIfPicture);
}

} // namespace

void record_in_url_cache(WebKitWebView* view, WebKitWebResource* resource,
                         WebKitURIRequest* request, gpointer) {
    const char* uri = webkit_uri_request_get_uri(request);
    if (cap_bytes() <= 0 || !is_web_address(uri))
        return;
    mark(resource, uri);
    // Disconnected when the view goes first.
    g_signal_connect_object(resource, "finished", G_CALLBACK(resource_finished), view,
                            GConnectFlags(0));
}

bool url_fetch_pending(const std::string& url) {
    return fetching.contains(url);
}

void hurry_url_fetch(const std::string& url) {
    if (fetching.contains(url))
        Waiting::hurry(url);
}

} // namespace platform
