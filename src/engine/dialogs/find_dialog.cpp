/*
 * Provides the find window of a web view, which drives WebKit's find controller and shows how many
 * matches there are. The view carries a pointer to its open dialog under kDialogKey, and
 * show_find_dialog looks there before making a new one. The dialog ends by being hidden, through
 * Close or because the view is destroyed; on_hide cuts the link to the view and own_window deletes
 * the dialog later. A null view_ means that the link is cut, and from then on the controller must
 * not be used.
 */
#include "find_dialog.h"

#include "base/signal_handler.h"

#include "dialog_support.h"

#include <gtkmm.h>

namespace platform {
namespace {

constexpr const char* kDialogKey = "zelvane-find-dialog";

class FindDialog : public Gtk::Window {
public:
    explicit FindDialog(WebKitWebView* view)
        : view_(view), controller_(webkit_web_view_get_find_controller(view)),
          box_(Gtk::ORIENTATION_VERTICAL, 6), row_(Gtk::ORIENTATION_HORIZONTAL, 6) {
        set_title(kFindDialogTitle);
        set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
        set_resizable(false);
        if (GtkWindow* parent = window_of(GTK_WIDGET(view)))
            gtk_window_set_transient_for(GTK_WINDOW(gobj()), parent);

        label_.set_text_with_mnemonic("Fi_nd what:");
        label_.set_mnemonic_widget(text_);
        // Enter in the text presses the window's default button, which set_can_default and
        // set_default make Find Next.
        text_.set_activates_default(true);
        text_.set_width_chars(30);
        match_case_.set_label("Match _case");
        match_case_.set_use_underline(true);
        next_.set_label("Find _Next");
        next_.set_use_underline(true);
        next_.set_can_default(true);
        previous_.set_label("Find _Previous");
        previous_.set_use_underline(true);
        previous_.set_name("FindPrevious");
        close_.set_label("_Close");
        close_.set_use_underline(true);
        status_.set_xalign(0);
        status_.set_name("FindStatus");

        row_.pack_start(label_, Gtk::PACK_SHRINK);
        row_.pack_start(text_);
        buttons_.set_layout(Gtk::BUTTONBOX_END);
        buttons_.set_spacing(6);
        buttons_.add(previous_);
        buttons_.add(next_);
        buttons_.add(close_);
        box_.set_border_width(12);
        box_.pack_start(row_, Gtk::PACK_SHRINK);
        box_.pack_start(match_case_, Gtk::PACK_SHRINK);
        box_.pack_start(status_, Gtk::PACK_SHRINK);
        box_.pack_start(buttons_, Gtk::PACK_SHRINK);
        add(box_);
        set_default(next_);

        next_.signal_clicked().connect([this] { find(false); });
        previous_.signal_clicked().connect([this] { find(true); });
        close_.signal_clicked().connect([this] { hide(); });
        // The count comes from counting: "found-text" after Find Next tells 1, the match it
        // moved to, not the matches of the page.
        handlers_[0] =
            SignalHandler::connect(controller_, "counted-matches", G_CALLBACK(on_counted), this);
        handlers_[1] =
            SignalHandler::connect(controller_, "failed-to-find-text", G_CALLBACK(on_failed), this);
        handlers_[2] = SignalHandler::connect(view, "destroy", G_CALLBACK(on_view_destroyed), this);
        // The view holds a plain pointer and not a reference, so forget_view must clear it before
        // the dialog is deleted; otherwise the next show_find_dialog would use a dead window.
        g_object_set_data(G_OBJECT(view), kDialogKey, this);
        show_all();
    }

    // After a normal hide the link is already cut and this does nothing; it matters when the
    // dialog is deleted without having been hidden.
    ~FindDialog() override { forget_view(); }

private:
    void find(bool backwards) {
        if (!view_)
            return;
        std::string text = text_.get_text();
        guint32 options = WEBKIT_FIND_OPTIONS_WRAP_AROUND;
        if (!match_case_.get_active())
            options |= WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE;
        if (backwards)
            options |= WEBKIT_FIND_OPTIONS_BACKWARDS;
        // The same text and case setting move on from the current match; a change in either starts
        // a new search. Pressing Find Next twice on "cat" searches and then advances, while
        // ticking Match case in between searches afresh.
        bool same = text == searched_ && match_case_.get_active() == searched_case_;
        if (same && !text.empty()) {
            if (backwards)
                webkit_find_controller_search_previous(controller_);
            else
                webkit_find_controller_search_next(controller_);
            // The page may have changed since the last count.
            webkit_find_controller_count_matches(controller_, text.c_str(), options, G_MAXUINT);
            return;
        }
        searched_ = text;
        searched_case_ = match_case_.get_active();
        // Empty text ends the search, which removes the highlights. The test above leaves empty
        // text out, so pressing the button again comes here and doesn't ask for a next match.
        if (text.empty()) {
            webkit_find_controller_search_finish(controller_);
            status_.set_text("");
            return;
        }
        webkit_find_controller_search(controller_, text.c_str(), options, G_MAXUINT);
        webkit_find_controller_count_matches(controller_, text.c_str(), options, G_MAXUINT);
    }

    // No match is told by "failed-to-find-text", with the text that was not found.
    static void on_counted(WebKitFindController*, guint count, gpointer data) {
        auto* self = static_cast<FindDialog*>(data);
        // A count of 0 leaves the label alone, so it can't wipe out the message of on_failed,
        // whichever signal arrives first.
        if (count > 0)
            self->status_.set_text(count == 1 ? "1 match" : std::to_string(count) + " matches");
    }

    static void on_failed(WebKitFindController*, gpointer data) {
        auto* self = static_cast<FindDialog*>(data);
        self->status_.set_text("\"" + self->searched_ + "\" was not found");
    }

    static void on_view_destroyed(GtkWidget*, gpointer data) {
        auto* self = static_cast<FindDialog*>(data);
        // The link is cut before hiding, so that on_hide finds view_ null and doesn't call the
        // controller of a view that is being destroyed.
        self->forget_view();
        self->hide();
    }

    void on_hide() override {
        // Finishing the search has to come before forget_view, which clears view_. It takes the
        // highlights off a page that stays open.
        if (view_)
            webkit_find_controller_search_finish(controller_);
        forget_view();
        Gtk::Window::on_hide();
    }

    // May be called repeatedly: hiding, the view's destruction and the destructor all come here,
    // and the first call does the work. Disconnecting the handlers keeps later signals from
    // reaching a deleted dialog.
    void forget_view() {
        if (!view_)
            return;
        for (SignalHandler& handler : handlers_)
            handler.reset();
        g_object_set_data(G_OBJECT(view_), kDialogKey, nullptr);
        view_ = nullptr;
    }

    // Neither pointer holds a reference. The controller belongs to the view, so both are usable
    // just while view_ is set.
    WebKitWebView* view_;
    WebKitFindController* controller_;
    SignalHandler handlers_[3];
    // The text and case setting of the last search, against which find() decides between advancing
    // and starting again.
    std::string searched_;
    bool searched_case_ = false;
    Gtk::Box box_;
    Gtk::Box row_;
    Gtk::Label label_;
    Gtk::Entry text_;
    Gtk::CheckButton match_case_;
    Gtk::Label status_;
    Gtk::ButtonBox buttons_;
    Gtk::Button previous_;
    Gtk::Button next_;
    Gtk::Button close_;
};

} // namespace

void show_find_dialog(WebKitWebView* view) {
    if (auto* open = static_cast<FindDialog*>(g_object_get_data(G_OBJECT(view), kDialogKey))) {
        open->present();
        return;
    }
    // The constructor enters the dialog on the view, and own_window takes over its deletion.
    // Hiding clears the entry at once, so a new dialog can be opened even before the old one has
    // been deleted.
    own_window(new FindDialog(view));
}

} // namespace platform
