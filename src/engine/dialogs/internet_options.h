#pragma once

#include <string>

typedef struct _GtkWindow GtkWindow;

namespace platform {

// Shows the Internet Options window (one at a time): home page, web search host, the days the
// history keeps pages and clearing it, deleting cookies and cached files (the engine's and the URL
// cache's), the trusted and restricted site lists and the offline state. OK writes the settings;
// Cancel leaves them. current_address is what "Use Current" puts in as the home page.
void show_internet_options(const std::string& current_address, GtkWindow* parent);

// The title of the Internet Options window.
inline constexpr const char* kInternetOptionsTitle = "Internet Options";

} // namespace platform
