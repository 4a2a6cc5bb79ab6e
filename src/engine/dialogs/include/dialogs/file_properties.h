#pragma once

#include <string>

namespace platform {

// The shell's "properties" verb for a file: asks the desktop's file manager to show the file's
// properties (org.freedesktop.FileManager1.ShowItemProperties on the session bus). Where no file
// manager answers, our own window shows the file's name, type, folder, size, dates and
// permissions. Returns at once; the answer comes later.
void show_file_properties(const std::string& path);

// Our own window of a file's properties.
void show_file_property_window(const std::string& path);

} // namespace platform
