/*
 * Shows one page script dialog at a time as an info bar and carries the user's response back to
 * WebKit. A new dialog first dismisses the one before it, then fills the reused widgets and picks
 * the buttons for its type. A button press and a dismissal both go through the same answering
 * step, which stores the result in the dialog before closing it. The held dialog reference doubles
 * as the open state, and the change callback runs after that state has changed.
 */
#include "script_dialog_bar.h"

#include <gtkmm/dialog.h>

namespace platform {

ScriptDialogBar::Widgets& ScriptDialogBar::widgets() {
    if (widgets_)
        return *widgets_;
    widgets_ = std::make_unique<Widgets>();
    Widgets& w = *widgets_;
    w.message.set_line_wrap(true);
    w.message.set_xalign(0);
    w.message.set_selectable(true);
    auto* content = dynamic_cast<Gtk::Container*>(w.bar.get_content_area());
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    column->pack_start(w.message, Gtk::PACK_SHRINK);
    column->pack_start(w.entry, Gtk::PACK_SHRINK);
    content->add(*column);
    column->show();
    w.message.show();
    // Enter in the entry triggers the bar's default response, which show() sets to OK.
    w.entry.set_activates_default(true);
    w.bar.set_message_type(Gtk::MESSAGE_QUESTION);
    w.bar.signal_response().connect([this](int response) { answer(response); });
    frame_.pack_start(w.bar, Gtk::PACK_SHRINK);
    // Packing puts the bar after the children already in the box, so it is moved to the top.
    frame_.reorder_child(w.bar, 0);
    // Shown only with a dialog, whatever shows the window around it.
    w.bar.set_no_show_all(true);
    w.bar.hide();
    return w;
}

ScriptDialogBar::~ScriptDialogBar() {
    // Dismissing below would otherwise call back into an owner that may be partly destroyed.
    on_open_changed = nullptr;
    dismiss();
}

void ScriptDialogBar::show(WebKitScriptDialog* dialog) {
    dismiss();
    dialog_.reset(webkit_script_dialog_ref(dialog));
    Widgets& w = widgets();
    auto* buttons = dynamic_cast<Gtk::Container*>(w.bar.get_action_area());
    // The bar is reused, so buttons of the previous dialog would pile up beside the new ones.
    for (Gtk::Widget* button : buttons->get_children())
        buttons->remove(*button);
    WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    const char* text = webkit_script_dialog_get_message(dialog);
    w.message.set_text(text ? text : "");
    w.entry.set_visible(type == WEBKIT_SCRIPT_DIALOG_PROMPT);
    if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
        const char* initial = webkit_script_dialog_prompt_get_default_text(dialog);
        w.entry.set_text(initial ? initial : "");
    }
    if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
        w.message.set_text("This page asks you to confirm that you want to leave it.");
        w.bar.add_button("_Leave", Gtk::RESPONSE_OK);
        w.bar.add_button("_Stay", Gtk::RESPONSE_CANCEL);
    } else {
        w.bar.add_button("_OK", Gtk::RESPONSE_OK);
        if (type != WEBKIT_SCRIPT_DIALOG_ALERT)
            w.bar.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    }
    w.bar.set_default_response(Gtk::RESPONSE_OK);
    w.bar.show();
    if (type == WEBKIT_SCRIPT_DIALOG_PROMPT)
        w.entry.grab_focus();
    if (on_open_changed)
        on_open_changed(true);
}

void ScriptDialogBar::answer(int response) {
    WebKitScriptDialog* dialog = dialog_.get();
    if (!dialog)
        return;
    // Any response other than OK counts as a refusal.
    bool ok = response == Gtk::RESPONSE_OK;
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(dialog, ok);
        break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
        // Left unset, the page's prompt() gives null: what cancelling means.
        if (ok)
            webkit_script_dialog_prompt_set_text(dialog, widgets_->entry.get_text().c_str());
        break;
    case WEBKIT_SCRIPT_DIALOG_ALERT:
        break;
    }
    close();
}

void ScriptDialogBar::dismiss() {
    if (!dialog_)
        return;
    // Someone who leaves a page does not answer its question, but does leave it.
    bool leaving = webkit_script_dialog_get_dialog_type(dialog_.get()) ==
                   WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM;
    // For a confirm, cancel gives false; for a prompt it leaves the text unset; an alert just
    // closes.
    answer(leaving ? Gtk::RESPONSE_OK : Gtk::RESPONSE_CANCEL);
}

void ScriptDialogBar::close() {
    // Emptying the member first makes open() false before the callback runs, so a dismiss() from
    // there returns at once. The local keeps the reference until the function ends.
    auto dialog = std::move(dialog_);
    widgets_->bar.hide();
    webkit_script_dialog_close(dialog.get());
    if (on_open_changed)
        on_open_changed(false);
}

} // namespace platform
