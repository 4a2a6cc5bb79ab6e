#include "message_box.h"

#include <gtkmm/messagedialog.h>

#include <glibmm/exceptionhandler.h>

#include <exception>

namespace {
MessageBoxHandler replacement;
Gtk::Window* last_parent = nullptr;
} // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) {
    replacement = std::move(handler);
}

void ShowMessageBox(Gtk::Window* parent, const std::string& text, Gtk::MessageType type) {
    if (parent)
        last_parent = parent;
    if (replacement) {
        replacement(text, type);
        return;
    }
    Gtk::MessageDialog box(text, false, type, Gtk::BUTTONS_OK, true);
    if (last_parent)
        box.set_transient_for(*last_parent);
    box.set_title("Zelvane Demo");
    box.run();
}

void InstallErrorHandler() {
    Glib::add_exception_handler([] { ReportCurrentException(); });
}

void ReportCurrentException() {
    try {
        throw;
    } catch (const Glib::Exception& e) {
        ShowMessageBox(nullptr, e.what(), Gtk::MESSAGE_ERROR);
    } catch (const std::exception& e) {
        ShowMessageBox(nullptr, e.what(), Gtk::MESSAGE_ERROR);
    } catch (...) {
        ShowMessageBox(nullptr, "An unknown error occurred", Gtk::MESSAGE_ERROR);
    }
}
