#pragma once

#include <gtkmm/enums.h>

#include <functional>
#include <string>

namespace Gtk {
class Window;
}

// Shows a plain message box with one OK button over the given window.
void ShowMessageBox(Gtk::Window* parent, const std::string& text,
                    Gtk::MessageType type = Gtk::MESSAGE_INFO);

// Tests replace the modal box with a recorder; an empty function restores the box.
using MessageBoxHandler = std::function<void(const std::string&, Gtk::MessageType)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

// Routes every error that escapes an event handler to ReportCurrentException.
void InstallErrorHandler();

// Shows the message of the exception being handled; the one handler for errors that escape an
// event handler. Call it only inside a catch block.
void ReportCurrentException();
