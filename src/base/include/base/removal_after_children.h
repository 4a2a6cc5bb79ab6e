#pragma once

#include <filesystem>

namespace platform {

// Removes the folder now, and once more when every child process of this program has ended: the
// engine's processes outlive the program for a moment and may still write into a folder that
// was handed to them. The second removal is made by a small process of its own that waits
// (without spinning, at most a few seconds) for them to end; it keeps nothing of this program's
// standard streams open.
void remove_folder_now_and_after_children(const std::filesystem::path& folder);

} // namespace platform
