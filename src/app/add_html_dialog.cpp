/*
 * A modal dialog whose memo text is either inserted into the page of the owner's main browser or
 * loaded as a page of its own in the active browser. AddHTML1Click builds it on the stack and runs
 * it until a response arrives. Each button ends that run with the same response code, so the
 * caller cannot tell from it which one was clicked; the two that do work send it once the work is
 * over.
 */
#include "app/add_html_dialog.h"

#include "app/main_window.h"

#include "base/errors.h"
#include "wbfuncs/load_html.h"

#include <glib.h>

TfrmAddHTML* frmAddHTML = nullptr;

namespace {
constexpr const char* kInitialText = "<html><h1>Hello World!</h1></html>\n";
constexpr int kClosedByButton = Gtk::RESPONSE_OK;
} // namespace

TfrmAddHTML::TfrmAddHTML(TfrmMyBrowser& owner)
    : Gtk::Dialog("Add HTML", owner, true), owner_(owner) {
    set_default_size(541, 357);
    set_position(Gtk::WIN_POS_CENTER_ON_PARENT);

    Memo1.set_name("Memo1");
    Memo1.get_buffer()->set_text(kInitialText);
    memo_frame_.set_shadow_type(Gtk::SHADOW_IN);
    memo_frame_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    memo_frame_.set_size_request(513, 265);
    memo_frame_.add(Memo1);

    // The array holds references, so the loop below changes the member widgets themselves.
    const struct {
        Gtk::Button& button;
        const char* name;
        int width;
    } buttons[] = {{Button3, "Button3", 241}, {Button2, "Button2", 177}, {Button1, "Button1", 75}};
    for (const auto& b : buttons) {
        b.button.set_name(b.name);
        b.button.set_size_request(b.width, 25);
    }
    buttons_.pack_start(Button3, Gtk::PACK_SHRINK);
    buttons_.pack_start(Button2, Gtk::PACK_SHRINK);
    buttons_.pack_end(Button1, Gtk::PACK_SHRINK);

    layout_.set_border_width(8);
    layout_.pack_start(memo_frame_, Gtk::PACK_EXPAND_WIDGET);
    layout_.pack_start(buttons_, Gtk::PACK_SHRINK);
    get_content_area()->pack_start(layout_, Gtk::PACK_EXPAND_WIDGET);

    Button1.signal_clicked().connect([this] { response(kClosedByButton); });
    Button2.signal_clicked().connect([this] { ClickThenClose(&TfrmAddHTML::Button2Click); });
    Button3.signal_clicked().connect([this] { ClickThenClose(&TfrmAddHTML::Button3Click); });
    // Cancel is the default button: Enter outside the memo only closes the dialog.
    Button1.set_can_default(true);
    set_default(Button1);
    show_all_children();
    Memo1.grab_focus();
    frmAddHTML = this;
}

TfrmAddHTML::~TfrmAddHTML() {
    // A dialog built later may have taken the pointer over, so it is cleared only while it still
    // names this one.
    if (frmAddHTML == this)
        frmAddHTML = nullptr;
}

std::string TfrmAddHTML::MemoText() const {
    return Memo1.get_buffer()->get_text();
}

// The response is sent by a destructor, so the dialog closes when work returns early and also when
// it throws, as Button2Click does for a page of frames; the exception then goes on to the caller.
void TfrmAddHTML::ClickThenClose(void (TfrmAddHTML::*work)()) {
    struct Close {
        TfrmAddHTML& dialog;
        ~Close() { dialog.response(kClosedByButton); }
    } close{*this};
    (this->*work)();
}

void TfrmAddHTML::Button2Click() {
    // Without a browser, a document or a body there is nothing to add to: the method returns
    // quietly and ClickThenClose still closes the dialog.
    TfrmMyBrowser::BrowserPtr browser = owner_.MainBrowser();
    if (!browser)
        return;
    auto document = browser->Document();
    if (!document)
        return;
    auto body = document->as_html_document().body();
    if (!body)
        return;
    // The body of a page made of frames is its FRAMESET, which drops whatever is added to it:
    // the text would vanish without a word.
    if (g_ascii_strcasecmp(body->tagName().c_str(), "FRAMESET") == 0)
        throw platform::Error(
            "The HTML was not added: the first tab's page is made of frames, and such a page has "
            "no body to add it to. Open a page with a body in the first tab, or use \"Load HTML "
            "Code\" to make the HTML a page of its own.");
    // BeforeEnd places the HTML inside the body after its last child, so the page's present
    // content stays.
    body->invoke("insertAdjacentHTML", {platform::Json("BeforeEnd"), platform::Json(MemoText())});
}

void TfrmAddHTML::Button3Click() {
    wbfuncs::LoadHTMLIntoBrowser(owner_.GetActiveBrowser(), MemoText());
}

void TfrmMyBrowser::AddHTML1Click() {
    TfrmAddHTML dialog(*this);
    dialog.run();
}
