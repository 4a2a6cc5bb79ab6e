#pragma once

#include <string>
#include <vector>

typedef struct _GtkWindow GtkWindow;

namespace platform {

class WebBrowser;

// One line of a properties window: what it names and its value.
struct PropertyRow {
    std::string name;
    std::string value;
};

// Shows the properties of the browser's page in a window of its own: title, address, type,
// zone, size, and the dates the server gave, where known.
void show_page_properties(const WebBrowser& browser);

// Shows rows of properties in a window of their own with one Close button. Each value's label
// carries its row's name as its widget name.
void show_property_window(const std::string& title, const std::vector<PropertyRow>& rows,
                          GtkWindow* parent);

// Sizes and dates as the properties windows write them.
std::string describe_size(long long bytes);
std::string describe_time(long long unix_seconds);

} // namespace platform
