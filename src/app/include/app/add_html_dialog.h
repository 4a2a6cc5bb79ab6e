#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <string>

class TfrmMyBrowser;

// The Add HTML dialog: the user types HTML and appends it to the first tab's page or makes it the
// active tab's new document. Made for one use, modal over the main window. Every button closes it,
// after its work, also when that work fails.
class TfrmAddHTML : public Gtk::Dialog {
public:
    explicit TfrmAddHTML(TfrmMyBrowser& owner);
    ~TfrmAddHTML() override;

    // The memo's whole text.
    std::string MemoText() const;
    // "Add HTML Code to the Document": appends the text to the body of the first tab's page,
    // whichever tab is active.
    void Button2Click();
    // "Load HTML Code (replace current Document)": the text becomes the active tab's document.
    void Button3Click();

private:
    // Runs a button's work, then closes the dialog, also when the work throws.
    void ClickThenClose(void (TfrmAddHTML::*work)());

    TfrmMyBrowser& owner_;
    Gtk::Box layout_{Gtk::ORIENTATION_VERTICAL, 15};
    Gtk::ScrolledWindow memo_frame_;
    Gtk::TextView Memo1;
    Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 7};
    Gtk::Button Button1{"Cancel"};
    Gtk::Button Button2{"Add HTML Code to the Document"};
    Gtk::Button Button3{"Load HTML Code (replace current Document)"};
};

// The dialog while it is shown; null otherwise.
extern TfrmAddHTML* frmAddHTML;
