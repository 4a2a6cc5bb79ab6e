/*
 * Shows messages and yes-or-no questions through the installed UserMessages, or through plain GTK
 * boxes when there is none. Once quitting is requested nothing is shown, and a question counts as
 * answered with no. The installed object is not owned here: it must outlive its time as the
 * installed one.
 */
#include "base/user_message.h"

#include "base/active_window.h"
#include "base/main_loop.h"

#include <glibmm/main.h>
#include <gtkmm/messagedialog.h>

#include <set>

namespace platform {
namespace {

Gtk::MessageType box_type(MessageKind kind) {
    switch (kind) {
    case MessageKind::Warning:
        return Gtk::MESSAGE_WARNING;
    case MessageKind::Error:
        return Gtk::MESSAGE_ERROR;
    case MessageKind::Information:
        break;
    }
    return Gtk::MESSAGE_INFO;
}

// The box of a program that installed nothing: over the window the user works in.
class PlainBoxes : public UserMessages {
public:
    void show(MessageKind kind, const std::string& text) override {
        Gtk::MessageDialog box(text, false, box_type(kind), Gtk::BUTTONS_OK, true);
        if (Gtk::Window* parent = ActiveWindow())
            box.set_transient_for(*parent);
        box.run();
    }
    bool ask(const std::string& question) override {
        Gtk::MessageDialog box(question, false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO, true);
        if (Gtk::Window* parent = ActiveWindow())
            box.set_transient_for(*parent);
        // Closing the box without choosing gives another response, which counts as no.
        return box.run() == Gtk::RESPONSE_YES;
    }
};

UserMessages* installed = nullptr;

UserMessages& current() {
    static PlainBoxes plain;
    return installed ? *installed : plain;
}

} // namespace

UserMessages* SetUserMessages(UserMessages* messages) {
    // The previous object is returned so that the caller can put it back; null brings back the
    // plain boxes.
    return std::exchange(installed, messages);
}

void ShowMessage(const std::string& text, MessageKind kind) {
    if (quit_requested())
        return;
    current().show(kind, text);
}

bool AskQuestion(const std::string& question) {
    if (quit_requested())
        return false;
    return current().ask(question);
}

void ReportProblemOnce(const std::string& text) {
    static std::set<std::string> reported;
    if (!reported.insert(text).second)
        return;
    // Shown from the main loop, so the caller is not held up by the box; the text is copied
    // because the caller's may be gone by then.
    Glib::signal_idle().connect_once([text] { ShowMessage(text); });
}

} // namespace platform
