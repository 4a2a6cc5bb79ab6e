#include "app/message_box.h"

#include "base/errors.h"
#include "base/main_loop.h"

#include <gtkmm/messagedialog.h>

#include <glibmm/exceptionhandler.h>

#include <exception>
#include <set>
#include <utility>

namespace {
MessageBoxHandler replacement;
Gtk::Window* last_parent = nullptr;
} // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) {
    replacement = std::move(handler);
}

void ShowMessageBox(Gtk::Window* parent, const std::string& text, Gtk::MessageType type) {
    // Once the program quits there is no window to speak from, and a box would keep it alive.
    if (platform::quit_requested())
        return;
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
    } catch (const platform::DocumentReplaced&) {
        // The next document gets its own calls; nothing went wrong for the user.
    } catch (const platform::Error& e) {
        // A page that keeps failing in the same way (a hung page asked every second) is
        // reported once.
        static std::set<std::pair<std::string, std::string>> reported;
        if (!e.page().empty() && !reported.emplace(e.page(), e.what()).second)
            return;
        ShowMessageBox(nullptr, e.what(), Gtk::MESSAGE_ERROR);
    } catch (const Glib::Exception& e) {
        ShowMessageBox(nullptr, e.what(), Gtk::MESSAGE_ERROR);
    } catch (const std::exception& e) {
        ShowMessageBox(nullptr, e.what(), Gtk::MESSAGE_ERROR);
    } catch (...) {
        ShowMessageBox(nullptr, "An unknown error occurred", Gtk::MESSAGE_ERROR);
    }
}
