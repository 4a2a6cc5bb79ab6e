#include "url_cache_recorder.h"

#include "base/gobject_ptr.h"
#include "base/guarded.h"
#include "base/settings.h"
#include "engine/address.h"
#include "engine/url_cache_lookup.h"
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

// The loads under way that may end in the cache, by address, from their start until their bytes
// are handed to the cache or there is nothing to keep; and those of them still loading. Main
// thread only.
std::unordered_map<std::string, int> fetching;
std::unordered_map<std::string, int> loading;

// Each such load carries a mark on its resource; the mark is dropped when the load is settled,
// or with the resource when its view goes first.
constexpr const char* kFetchMark = "zelvane-url-cache-fetch";
// The error of a load that failed, on its resource until it has finished.
constexpr const char* kFailure = "zelvane-url-cache-failure";

class Waiting;

struct Mark {
    std::string url;
    // What waits with its view, while the view is there. The resource's handlers are plain ones
    // that reach it through this: a handler tied to the view's life is a closure kept on the view,
    // thousands of them on a heavy page, each looked for in that list when its resource goes.
    std::weak_ptr<Waiting> waiting;
    bool finished = false;
};

void count_down(std::unordered_map<std::string, int>& counts, const std::string& url) {
    auto found = counts.find(url);
    if (found != counts.end() && --found->second <= 0)
        counts.erase(found);
}

void unmark(gpointer data) {
    std::unique_ptr<Mark> mark(static_cast<Mark*>(data));
    count_down(fetching, mark->url);
    if (!mark->finished)
        count_down(loading, mark->url);
}

// The load has ended: its bytes may still be on their way. What waits with its view, while the
// view is there.
std::shared_ptr<Waiting> mark_finished(WebKitWebResource* resource) {
    auto* mark = static_cast<Mark*>(g_object_get_data(G_OBJECT(resource), kFetchMark));
    if (!mark)
        return nullptr;
    if (!mark->finished) {
        mark->finished = true;
        count_down(loading, mark->url);
    }
    return mark->waiting.lock();
}

void settle(WebKitWebResource* resource) {
    g_object_set_data(G_OBJECT(resource), kFetchMark, nullptr);
}

// What the user is told of an address whose copy the cache does not hold.
void note(const char* uri, UrlCacheMiss::Why why, std::string detail = {}) {
    guarded([&] { url_cache().SetNote(uri, {static_cast<int>(why), std::move(detail)}); });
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

// Why the response is not kept, or NotSeen for one whose body is the resource itself, that the
// server lets any cache store (not "no-store") and that it does not keep to this user
// ("private"). Whether it set a cookie cannot be told here: the engine keeps "Set-Cookie" from
// the views.
UrlCacheMiss why_not_kept(WebKitURIResponse* response) {
    using Why = UrlCacheMiss::Why;
    guint status = webkit_uri_response_get_status_code(response);
    if (status < 200 || status > 299 || status == 204 || status == 205 || status == 206) {
        const char* phrase = soup_status_get_phrase(status);
        return {Why::HttpStatus,
                std::to_string(status) + (phrase && *phrase ? std::string(" ") + phrase : "")};
    }
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    const char* control =
        headers ? soup_message_headers_get_list(headers, "Cache-Control") : nullptr;
    if (control && soup_header_contains(control, "no-store"))
        return {Why::NoStore, {}};
    if (control && soup_header_contains(control, "private"))
        return {Why::Private, {}};
    return {Why::NotSeen, {}};
}

void data_received(GObject* source, GAsyncResult* result, gpointer only_picture) {
    using Why = UrlCacheMiss::Why;
    auto* resource = WEBKIT_WEB_RESOURCE(source);
    gsize size = 0;
    g_autoptr(GError) error = nullptr;
    guchar* data = webkit_web_resource_get_data_finish(resource, result, &size, &error);
    const char* uri = webkit_web_resource_get_uri(resource);
    WebKitURIResponse* response = webkit_web_resource_get_response(resource);
    if (!is_web_address(uri) || !response) {
        g_free(data);
        settle(resource);
        return;
    }
    // The engine answers a single zero byte when it no longer holds the bytes (a picture it could
    // not decode drops them at once): there is nothing true to keep then.
    bool dropped = data && size == 1 && data[0] == '\0';
    if (!data || dropped || (only_picture && !is_picture(data, size))) {
        if (data && !dropped)
            note(uri, Why::NotAPicture);
        else
            note(uri, Why::BytesGone, error ? error->message : "");
        g_free(data);
        settle(resource);
        return;
    }
    const char* mime = webkit_uri_response_get_mime_type(response);
    g_autoptr(GBytes) bytes = g_bytes_new_take(data, size);
    guarded([&] {
        if (!url_cache().Record(uri, mime ? mime : "", bytes, cap_bytes()))
            note(uri,
                 static_cast<std::int64_t>(size) > cap_bytes() ? Why::TooLarge : Why::NotWritten);
    });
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

    static std::shared_ptr<Waiting> of(WebKitWebView* view) {
        using Kept = std::shared_ptr<Waiting>;
        auto* waiting = static_cast<Kept*>(g_object_get_data(G_OBJECT(view), kWaitingKey));
        if (!waiting) {
            waiting = new Kept(std::make_shared<Waiting>(view));
            g_object_set_data_full(G_OBJECT(view), kWaitingKey, waiting,
                                   [](gpointer data) { delete static_cast<Kept*>(data); });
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
    Resource take(const std::deque<Resource>::iterator& it) {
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
                of(view)->fetch_soon();
            // The page that holds the bytes is about to go: they are asked for before it does.
            else if (event == WEBKIT_LOAD_STARTED)
                while (of(view)->fetch_slice()) {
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

void mark(WebKitWebView* view, WebKitWebResource* resource, const char* uri) {
    ++fetching[uri];
    ++loading[uri];
    g_object_set_data_full(G_OBJECT(resource), kFetchMark, new Mark{uri, Waiting::of(view)},
                           unmark);
}

void resource_finished(WebKitWebResource* resource, gpointer) {
    using Why = UrlCacheMiss::Why;
    std::shared_ptr<Waiting> waiting = mark_finished(resource);
    const char* uri = webkit_web_resource_get_uri(resource);
    WebKitURIResponse* response = webkit_web_resource_get_response(resource);
    if (!waiting || cap_bytes() <= 0 || !is_web_address(uri)) {
        settle(resource);
        return;
    }
    // Why nothing is kept, when nothing is.
    UrlCacheMiss why{Why::NotSeen, {}};
    if (const auto* failure =
            static_cast<const char*>(g_object_get_data(G_OBJECT(resource), kFailure)))
        why = {Why::LoadFailed, failure};
    else if (!response || webkit_uri_response_get_status_code(response) == 0)
        why = {Why::LoadFailed, "no answer"};
    else
        why = why_not_kept(response);
    const char* type = response ? webkit_uri_response_get_mime_type(response) : nullptr;
    Kind kind = response ? kind_of(type) : Kind::NotKept;
    if (why.why == Why::NotSeen && kind == Kind::NotKept)
        why = {Why::NotKeptType, type ? type : ""};
    // What could never be kept is not copied out of the engine either.
    if (why.why == Why::NotSeen &&
        webkit_uri_response_get_content_length(response) > static_cast<guint64>(cap_bytes()))
        why = {Why::TooLarge, {}};
    if (why.why != Why::NotSeen) {
        note(uri, why.why, std::move(why.detail));
        settle(resource);
        return;
    }
    waiting->add(resource, kind == Kind::KeptIfPicture);
}

void resource_failed(WebKitWebResource* resource, GError* error, gpointer) {
    g_object_set_data_full(G_OBJECT(resource), kFailure,
                           g_strdup(error && error->message ? error->message : "failed"), g_free);
}

} // namespace

void record_in_url_cache(WebKitWebView* view, WebKitWebResource* resource,
                         WebKitURIRequest* request, gpointer) {
    const char* uri = webkit_uri_request_get_uri(request);
    if (cap_bytes() <= 0 || !is_web_address(uri))
        return;
    mark(view, resource, uri);
    // They find the view through the resource's mark, and do nothing once it has gone.
    g_signal_connect(resource, "failed", G_CALLBACK(resource_failed), nullptr);
    g_signal_connect(resource, "finished", G_CALLBACK(resource_finished), nullptr);
}

bool url_fetch_pending(const std::string& url) {
    return fetching.contains(url);
}

bool url_load_under_way(const std::string& url) {
    return loading.contains(url);
}

void hurry_url_fetch(const std::string& url) {
    if (fetching.contains(url))
        Waiting::hurry(url);
}

} // namespace platform
