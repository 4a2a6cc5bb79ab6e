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
    // The bar goes at the top of the browser's box when the page first opens a dialog: most
    // pages never do, and every tab would pay for its widgets.
    explicit ScriptDialogBar(Gtk::Box& frame) : frame_(frame) {}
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

    struct Widgets {
        Gtk::InfoBar bar;
        Gtk::Label message;
        Gtk::Entry entry;
    };

    Widgets& widgets();
    void answer(int response);
    void close();

    Gtk::Box& frame_;
    std::unique_ptr<Widgets> widgets_;
    std::unique_ptr<WebKitScriptDialog, DialogUnref> dialog_;
};

} // namespace platform
