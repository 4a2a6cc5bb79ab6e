#include "wbfuncs/url_cache.h"

#include "engine/url_cache_lookup.h"

namespace wbfuncs {

bool FindInUrlCache(const std::string& Url, std::string& LocalFile) {
    // The platform's cache keeps an index of addresses: one look-up, not a walk over the entries.
    return platform::FindInUrlCache(Url, LocalFile);
}

} // namespace wbfuncs
