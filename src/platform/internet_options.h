#pragma once

#include <functional>
#include <string>

typedef struct _GtkWindow GtkWindow;

namespace platform {

// Shows the Internet Options window (one at a time): home page, web search host, the days the
// history keeps pages and clearing it, deleting cookies and cached files, the trusted and
// restricted site lists and the offline state. OK writes the settings; Cancel leaves them.
// current_address is what "Use Current" puts in as the home page.
void show_internet_options(const std::string& current_address, GtkWindow* parent);

// Empties the browsing history; the history store gives it. Until one is given, the window's
// Clear History button is off.
void set_history_clearer(std::function<void()> clear);

// The title of the Internet Options window.
inline constexpr const char* kInternetOptionsTitle = "Internet Options";

} // namespace platform
