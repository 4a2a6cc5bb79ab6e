#pragma once

#include <string>

namespace platform {

class WebBrowser;

// Shows the source of the browser's document, as the server sent it, in a window of its own.
void show_source_window(const WebBrowser& browser);

// The text the window shows: the bytes decoded as the document was decoded (its character set),
// or as UTF-8 with the undecodable bytes replaced when that fails.
std::string source_text(const std::string& bytes, const std::string& charset);

// The title of every source window, before the page's address.
inline constexpr const char* kSourceWindowTitle = "Source of ";

} // namespace platform
