#pragma once

#include "places/shell_folder.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The internet shortcut object: reads the URL of a .url file.
class InternetShortcut {
public:
    // False when the file cannot be read.
    bool Load(const std::string& path);
    // Empty when the file has no URL.
    const std::string& GetURL() const { return url_; }

private:
    std::string url_;
};

// A new link object (see IShellLink).
std::unique_ptr<IShellLink> CreateShellLink();

// The target path of a Windows shortcut in the published binary format: the local base path of
// its link information, with its common path suffix. None when the bytes are no shortcut, are
// cut short, or hold no local path.
std::optional<std::string> ParseShellLinkFile(std::string_view bytes);
// Whether the bytes start like a Windows shortcut (its header size and class identifier).
bool LooksLikeShellLinkFile(std::string_view bytes);

} // namespace platform
