#pragma once

#include <string>

namespace platform {

// True and the local file when the URL cache holds exactly this address; false and an empty
// file otherwise. A copy of the address that is still on its way (fetched from the engine, queued
// or being written) is waited for, sleeping, for a short while; once such a wait has run out, the
// next few seconds' lookups answer at once, so that a stuck disk costs one wait, not one per image.
bool FindInUrlCache(const std::string& url, std::string& local_file);

// Why the URL cache holds no copy of an address, as far as this session saw (since the program
// started, or since the cache was emptied).
struct UrlCacheMiss {
    enum class Why {
        NotSeen,       // no load of the address was seen
        CacheOff,      // the setting UrlCacheMB is 0
        NotWebAddress, // only http and https addresses are kept
        Loading,       // its load is still under way
        OnItsWay,      // loaded: its bytes are on their way into the cache
        NoStore,       // the response said Cache-Control: no-store
        Private,       // the response said Cache-Control: private
        HttpStatus,    // the server answered with no whole body: detail "404 Not Found"
        LoadFailed,    // the load failed: detail, the engine's error
        NotKeptType,   // of a type the cache keeps no copy of: detail, the type
        NotAPicture,   // of no type the response named, and its bytes are no picture
        TooLarge,      // larger than the cache's cap
        BytesGone,     // the engine no longer held its bytes when they were asked for
        NotWritten,    // the cache could not take the copy: the disk could not keep up
        Gone,          // the cache let go of a copy it was handed: over its cap, not
                       // written, or its file gone
    };
    Why why = Why::NotSeen;
    std::string detail;
};

// Where the copy of the address stands. A copy on its way that still waits for its page to load
// is asked for now, so that a look a moment later finds it; nothing waits here.
UrlCacheMiss WhyNotInUrlCache(const std::string& url);

} // namespace platform
