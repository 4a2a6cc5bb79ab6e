#pragma once

#include <string>

namespace platform {

// True and the local file when the URL cache holds exactly this address; false and an empty
// file otherwise. A copy of the address that is still on its way (fetched from the engine, queued
// or being written) is waited for, sleeping, for a short while; once such a wait has run out, the
// next few seconds' lookups answer at once, so that a stuck disk costs one wait, not one per image.
bool FindInUrlCache(const std::string& url, std::string& local_file);

} // namespace platform
