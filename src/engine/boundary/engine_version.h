#pragma once

namespace platform {

// Hands the engine's version down to the registry, which sits below the engine and asks no
// engine itself: the version WebKit gives itself in its user agent ("AppleWebKit/605.1.15"), the
// number pages see and the one to compare generations by.
void hand_down_engine_version();

} // namespace platform
