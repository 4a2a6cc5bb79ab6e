#include "engine/url_cache_lookup.h"

#include "base/main_loop.h"
#include "url_cache/url_cache.h"

#include "url_cache_recorder.h"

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

} // namespace platform
