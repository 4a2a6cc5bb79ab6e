#include "engine/url_cache_lookup.h"

#include "base/main_loop.h"
#include "base/settings.h"
#include "engine/address.h"
#include "url_cache/url_cache.h"

#include "url_cache_recorder.h"

#include <glib.h>

#include <chrono>

namespace platform {
namespace {

// How long a lookup waits for a copy still on its way, and how long after such a wait ran out
// lookups answer without waiting.
constexpr std::chrono::milliseconds kCopyWait{2000};
constexpr std::chrono::seconds kNoWaitsAfterTimeout{10};

} // namespace

bool FindInUrlCache(const std::string& url, std::string& local_file) {
    using Clock = std::chrono::steady_clock;
    // After a wait ran out, lookups do not wait again until then.
    static Clock::time_point no_waits_until;
    UrlCache& cache = url_cache();
    auto on_its_way = [&] { return url_fetch_pending(url) || cache.Pending(url); };
    if (Clock::now() >= no_waits_until && on_its_way()) {
        hurry_url_fetch(url);
        if (!wait_until([&] { return !on_its_way(); }, kCopyWait) && !quit_requested())
            no_waits_until = Clock::now() + kNoWaitsAfterTimeout;
    }
    return cache.Find(url, local_file);
}

UrlCacheMiss WhyNotInUrlCache(const std::string& url) {
    using Why = UrlCacheMiss::Why;
    if (settings().url_cache_mb <= 0)
        return {Why::CacheOff, {}};
    if (!is_web_address(url.c_str())) {
        const char* scheme = g_uri_peek_scheme(url.c_str());
        return {Why::NotWebAddress, scheme ? scheme : ""};
    }
    if (url_load_under_way(url))
        return {Why::Loading, {}};
    UrlCache& cache = url_cache();
    if (url_fetch_pending(url) || cache.Pending(url)) {
        hurry_url_fetch(url);
        return {Why::OnItsWay, {}};
    }
    UrlCache::Note note;
    if (!cache.NoteOf(url, note))
        return {Why::NotSeen, {}};
    if (note.code == UrlCache::kDropped)
        return {Why::Gone, {}};
    if (note.code >= 0 && note.code <= static_cast<int>(Why::Gone))
        return {static_cast<Why>(note.code), note.detail};
    return {Why::NotSeen, {}};
}

} // namespace platform
