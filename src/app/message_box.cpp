#include "app/message_box.h"

#include "base/active_window.h"
#include "base/errors.h"
#include "base/user_message.h"

#include <gtkmm/messagedialog.h>

#include <glibmm/exceptionhandler.h>

#include <exception>
#include <set>
#include <utility>

namespace {

using platform::MessageKind;

// The program's box: titled with its name, over the window the user works in.
class ProgramMessageBox : public platform::UserMessages {
public:
    void show(MessageKind kind, const std::string& text) override {
        Gtk::MessageType type = kind == MessageKind::Error     ? Gtk::MESSAGE_ERROR
                                : kind == MessageKind::Warning ? Gtk::MESSAGE_WARNING
                                                               : Gtk::MESSAGE_INFO;
        Gtk::MessageDialog box(text, false, type, Gtk::BUTTONS_OK, true);
        run(box);
    }
    bool ask(const std::string& question) override {
        Gtk::MessageDialog box(question, false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO, true);
        return run(box) == Gtk::RESPONSE_YES;
    }

private:
    static int run(Gtk::MessageDialog& box) {
        if (Gtk::Window* parent = platform::ActiveWindow())
            box.set_transient_for(*parent);
        box.set_title("Zelvane Demo");
        return box.run();
    }
};

} // namespace

void InstallMessageBox() {
    static ProgramMessageBox box;
    platform::SetUserMessages(&box);
}

namespace {
std::function<void(const std::string&)>& page_error_line() {
    static std::function<void(const std::string&)> line;
    return line;
}
} // namespace

void SetPageErrorLine(std::function<void(const std::string&)> line) {
    page_error_line() = std::move(line);
}

void InstallErrorHandler() {
    Glib::add_exception_handler([] { ReportCurrentException(); });
}

void ReportCurrentException() {
    using platform::ShowMessage;
    try {
        throw;
    } catch (const platform::DocumentReplaced&) {
        // The next document gets its own calls; nothing went wrong for the user.
    } catch (const platform::Error& e) {
        // A page that keeps failing in the same way (a hung page asked every second) is
        // reported in a box once, and in the line each time.
        static std::set<std::pair<std::string, std::string>> reported;
        if (!e.page().empty() && page_error_line())
            page_error_line()(e.what());
        if (!e.page().empty() && !reported.emplace(e.page(), e.what()).second)
            return;
        ShowMessage(e.what(), MessageKind::Error);
    } catch (const Glib::Exception& e) {
        ShowMessage(e.what(), MessageKind::Error);
    } catch (const std::exception& e) {
        ShowMessage(e.what(), MessageKind::Error);
    } catch (...) {
        ShowMessage("An unknown error occurred", MessageKind::Error);
    }
}
