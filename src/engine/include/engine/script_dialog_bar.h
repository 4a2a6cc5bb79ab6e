#pragma once

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/infobar.h>
#include <gtkmm/label.h>
#include <webkit2/webkit2.h>

#include <memory>

namespace platform {

// The dialogs a page opens (alert, confirm, prompt, leaving a page with unsaved changes), shown
// as a bar at the top of the page's own browser: the page waits for the answer, the rest of the
// program does not, and the program can dismiss the dialog when the user leaves the page.
class ScriptDialogBar {
public:
    // Places the bar, hidden, at the top of the browser's box.
    explicit ScriptDialogBar(Gtk::Box& frame);
    ScriptDialogBar(const ScriptDialogBar&) = delete;
    ScriptDialogBar& operator=(const ScriptDialogBar&) = delete;
    ~ScriptDialogBar();

    // Shows the page's dialog until it is answered or dismissed; a dialog still open is
    // dismissed first.
    void show(WebKitScriptDialog* dialog);
    // Answers the open dialog as a user who leaves the page would: cancel, or leave.
    void dismiss();
    bool open() const { return static_cast<bool>(dialog_); }

    // Tells whether a dialog is open, each time that changes.
    std::function<void(bool)> on_open_changed;

private:
    struct DialogUnref {
        void operator()(WebKitScriptDialog* dialog) const { webkit_script_dialog_unref(dialog); }
    };

    void answer(int response);
    void close();

    Gtk::InfoBar bar_;
    Gtk::Label message_;
    Gtk::Entry entry_;
    std::unique_ptr<WebKitScriptDialog, DialogUnref> dialog_;
};

} // namespace platform
