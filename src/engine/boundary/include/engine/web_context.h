#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace platform {

// The one web context all browsers share: sandboxed web processes, our own "zelvane" scheme,
// the user's data and cache folders.
WebKitWebContext* shared_web_context();
// Makes the web processes load our module from this folder instead of the program's own: the
// tests load a copy built with AddressSanitizer. Only before the first web view.
void load_web_extensions_from(std::string folder);
// The page settings every view uses.
WebKitSettings* shared_web_settings();

// The private script world all our scripts run in; page scripts cannot see it.
inline constexpr const char* kScriptWorld = "zelvane";

// Our page scripts (the document model library and the frame reporter), from the resources.
const std::string& script_library_source();
// Reports each frame's completed load; a function expression that takes the message secret.
const std::string& frame_reporter_source();
// A text file of our resources, empty when absent.
std::string resource_text(const char* path);

} // namespace platform
