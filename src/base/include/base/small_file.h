#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// The largest favorite, shortcut or link file the shell reads.
inline constexpr std::size_t kSmallFileLimit = std::size_t{64} * 1024;

// The bytes of a regular file of at most `limit` bytes, followed through symlinks. None for
// anything else: a missing or unreadable file, a larger one, a folder, a device or pipe (never
// opened), a symlink loop.
std::optional<std::string> ReadSmallFile(const std::string& path,
                                         std::size_t limit = kSmallFileLimit);

} // namespace platform
