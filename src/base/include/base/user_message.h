#pragma once

#include <functional>
#include <string>

namespace platform {

// Shows a plain message box with one OK button over the active window. The application may
// route these through its own message box (its tests record them there).
void ShowMessage(const std::string& text);
using MessageHandler = std::function<void(const std::string&)>;
// An empty handler brings back the plain message box.
void SetMessageHandler(MessageHandler handler);

// Tells the user of a problem the program works around, such as a damaged history file: once
// per text and process, shown after the current event has been handled.
void ReportProblemOnce(const std::string& text);

} // namespace platform
