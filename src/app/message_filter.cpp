#include "app/main_window.h"

#include "app/message_filter_decision.h"

#include "base/errors.h"
#include "base/gobject_ptr.h"
#include "base/guarded.h"

#include <vector>

namespace {

void dispatch_through_filter(GdkEvent* event, gpointer data) {
    auto* window = static_cast<TfrmMyBrowser*>(data);
    bool handled = false;
    platform::guarded([&] {
        handled = window->CloseOverModalWindows(event) || window->ApplicationEvents1Message(event);
    });
    if (!handled)
        gtk_main_do_event(event);
}

FilterEventKind kind_of(const GdkEvent* event) {
    switch (event->type) {
    case GDK_BUTTON_PRESS:
        return event->button.button == 3 ? FilterEventKind::RightButtonDown
                                         : FilterEventKind::Other;
    case GDK_2BUTTON_PRESS:
        return event->button.button == 3 ? FilterEventKind::RightButtonDoubleClick
                                         : FilterEventKind::Other;
    case GDK_KEY_PRESS:
        return FilterEventKind::KeyDown;
    case GDK_KEY_RELEASE:
        return FilterEventKind::KeyUp;
    case GDK_DELETE:
        return FilterEventKind::Close;
    default:
        return FilterEventKind::Other;
    }
}

// The widget an event is for: the focus widget for keys, the widget under the pointer otherwise.
GtkWidget* target_widget(GdkEvent* event) {
    GtkWidget* widget = gtk_get_event_widget(event);
    if (event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE) {
        GtkWidget* toplevel = widget ? gtk_widget_get_toplevel(widget) : nullptr;
        if (toplevel && GTK_IS_WINDOW(toplevel))
            return gtk_window_get_focus(GTK_WINDOW(toplevel));
    }
    return widget;
}

bool is_inside(GtkWidget* widget, GtkWidget* ancestor) {
    return widget && ancestor && (widget == ancestor || gtk_widget_is_ancestor(widget, ancestor));
}

} // namespace

void TfrmMyBrowser::install_message_filter() {
    gdk_event_handler_set(dispatch_through_filter, this, nullptr);
    filter_installed_ = true;
}

bool TfrmMyBrowser::ApplicationEvents1Message(GdkEvent* event) {
    FilterInput in;
    BrowserPtr browser = GetActiveBrowser();
    in.has_browser = browser != nullptr;
    if (browser) {
        try {
            in.has_document = browser->Document().has_value();
        } catch (...) {
            in.has_document = true; // a fault while asking counts as a document
        }
    }
    in.kind = kind_of(event);
    if (event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE) {
        in.keyval = event->key.keyval;
        in.extended_key = IsExtendedKey(event->key.keyval);
        in.control_down = (event->key.state & GDK_CONTROL_MASK) != 0;
    }
    in.popup_menu_disabled = chkDisablePopupMenu->get_active();
    if (browser && browser->alive())
        in.inside_browser = is_inside(target_widget(event), browser->widget().gobj());

    switch (DecideFilterAction(in)) {
    case FilterAction::PassOn:
        return false;
    case FilterAction::Swallow:
    case FilterAction::Neutralize:
        return true;
    case FilterAction::DuplicateTab:
        DuplicateTab1Click();
        return true;
    case FilterAction::ToBrowserFirst:
        // The page gets the key first; what it leaves comes back to the window from the engine.
        browser->SendKeyToPage(event);
        return true;
    }
    return false;
}

bool TfrmMyBrowser::CloseOverModalWindows(GdkEvent* event) {
    if (event->type != GDK_DELETE || !get_realized() || event->any.window != get_window()->gobj())
        return false;
    // GTK hands a close only to the window that holds the input: with a modal box over the
    // window (a message, Add HTML), the user's close would be lost, or wait for the box.
    GtkWidget* grab = gtk_grab_get_current();
    GtkWidget* holder = grab ? gtk_widget_get_toplevel(grab) : nullptr;
    if (!holder || holder == GTK_WIDGET(gobj()) || !GTK_IS_WINDOW(holder) ||
        !gtk_window_get_modal(GTK_WINDOW(holder)))
        return false;
    // Held: an answer may let a window go.
    std::vector<platform::GObjectPtr<GtkWindow>> windows;
    GList* list = gtk_window_list_toplevels();
    for (GList* item = list; item; item = item->next)
        windows.push_back(platform::GObjectPtr<GtkWindow>::ref(GTK_WINDOW(item->data)));
    g_list_free(list);
    for (const auto& held : windows) {
        GtkWindow* other = held.get();
        if (GTK_WIDGET(other) == GTK_WIDGET(gobj()) || !gtk_window_get_modal(other) ||
            !gtk_widget_get_visible(GTK_WIDGET(other)))
            continue;
        // A dialog's answer ends the loop that runs it, once the work under it (a wait that
        // the window's hiding ends) has returned.
        if (GTK_IS_DIALOG(other))
            gtk_dialog_response(GTK_DIALOG(other), GTK_RESPONSE_DELETE_EVENT);
        else
            gtk_widget_hide(GTK_WIDGET(other));
    }
    hide();
    return true;
}

bool TfrmMyBrowser::on_window_focus_move(Gtk::DirectionType direction) {
    // When the page lets Tab go at its last field, the engine asks the window to move the focus
    // on, out of the page. Instead the focus wraps around inside the page.
    if (direction != Gtk::DIR_TAB_FORWARD && direction != Gtk::DIR_TAB_BACKWARD)
        return false;
    BrowserPtr browser = GetActiveBrowser();
    Gtk::Widget* focus = get_focus();
    if (!browser || !browser->alive() || !focus ||
        !is_inside(focus->gobj(), browser->widget().gobj()))
        return false;
    try {
        browser->FocusPageEdge(direction == Gtk::DIR_TAB_BACKWARD);
    } catch (const platform::Error&) {
        // A page that cannot take the focus keeps it where it is.
    }
    return true;
}
