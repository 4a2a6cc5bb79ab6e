#include "base/user_message.h"

#include "base/active_window.h"
#include "base/main_loop.h"

#include <glibmm/main.h>
#include <gtkmm/messagedialog.h>

#include <set>

namespace platform {
namespace {
MessageHandler replacement;
} // namespace

void ShowMessage(const std::string& text) {
    // After the main window has gone, nobody is there to read it.
    if (quit_requested())
        return;
    if (replacement) {
        replacement(text);
        return;
    }
    Gtk::MessageDialog box(text, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
    if (Gtk::Window* parent = ActiveWindow())
        box.set_transient_for(*parent);
    box.run();
}

void SetMessageHandler(MessageHandler handler) {
    replacement = std::move(handler);
}

void ReportProblemOnce(const std::string& text) {
    static std::set<std::string> reported;
    if (!reported.insert(text).second)
        return;
    Glib::signal_idle().connect_once([text] { ShowMessage(text); });
}

} // namespace platform
