/*
 * Turns the browser controls' events into what the window shows: the event log, the status panels,
 * the progress bar, the address box and the navigation buttons. A navigation empties the log and
 * enables Stop, progress reports move the bar, and the completed top document resets the bar and
 * panel. Whether Stop stays enabled is worked out afresh in UpdateStopButton from the active
 * browser's state, not from the event that led there.
 */
#include "app/main_window.h"

#include "wbfuncs/wbfuncs.h"

#include <algorithm>

// Selecting and scrolling to the new row keeps the latest event in view.
void TfrmMyBrowser::AddToEventLog(const std::string& Line) {
    Gtk::TreeModel::iterator row = lvEventLogStore->append();
    row->set_value(0, Glib::ustring(Line));
    lvEventLog->get_selection()->select(row);
    lvEventLog->scroll_to_row(lvEventLogStore->get_path(row));
}

std::vector<std::string> TfrmMyBrowser::EventLogLines() const {
    std::vector<std::string> lines;
    for (const auto& row : lvEventLogStore->children()) {
        Glib::ustring text;
        row.get_value(0, text);
        lines.push_back(text);
    }
    return lines;
}

void TfrmMyBrowser::WebBrowser1StatusTextChange(platform::WebBrowser&, const std::string& Text) {
    if (GetActiveBrowser())
        StatusPanel1->set_text(Text);
}

void TfrmMyBrowser::WebBrowser1ProgressChange(platform::WebBrowser&, long Progress,
                                              long ProgressMax) {
    // A report without a maximum says nothing about progress.
    if (ProgressMax == 0)
        return;
    // The division is on whole numbers and drops the remainder: 1 of 3 gives 33, so a fraction of
    // 0.33. The clamp keeps the bar within 0 to 1 when a report is negative or exceeds its
    // maximum.
    long percent = Progress * 100 / ProgressMax;
    ProgressBar1->set_fraction(static_cast<double>(std::clamp(percent, 0L, 100L)) / 100.0);
    StatusPanel0->set_text(std::to_string(percent) + " % loaded...");
}

void TfrmMyBrowser::WebBrowser1TitleChange(platform::WebBrowser& Sender, const std::string& Text) {
    set_title("Zelvane - " + Text);
    // The cast is unchecked: these handlers may only be connected to browsers that are TWebbrowser
    // objects.
    static_cast<TWebbrowser&>(Sender).PageTitle = Text;
}

void TfrmMyBrowser::WebBrowser1CommandStateChange(platform::WebBrowser& Sender, long Command,
                                                  bool Enable) {
    auto& browser = static_cast<TWebbrowser&>(Sender);
    if (Command == platform::CSC_NAVIGATEFORWARD) {
        // The state is kept on the browser as well as shown on the button, so it can be read again
        // later without a new event.
        browser.CanGoForward = Enable;
        ToolBtnForward->set_sensitive(Enable);
    } else if (Command == platform::CSC_NAVIGATEBACK) {
        browser.CanGoBack = Enable;
        ToolbtnBack->set_sensitive(Enable);
    }
}

void TfrmMyBrowser::WebBrowser1DownloadBegin(platform::WebBrowser& Sender) {
    AddToEventLog("OnDownloadBegin");
    // The page a note spoke of is going.
    clear_status_note_of(&Sender);
}

void TfrmMyBrowser::WebBrowser1DownloadComplete(platform::WebBrowser&) {
    // First: the calls into the page below may fail.
    UpdateStopButton();
    // The check box works in reverse here: checked passes false for the border. Both settings are
    // applied at each completed download, so a newly loaded page gets them too.
    wbfuncs::SetBodyBorder(GetActiveBrowser(), !chk3DBorderStyle->get_active());
    wbfuncs::SetBodyScrollBars(GetActiveBrowser(), chkNoScrollBars->get_active());
    if (Gtk::Widget* bar = StatusPanel0->get_parent())
        bar->queue_draw();
}

void TfrmMyBrowser::WebBrowser1BeforeNavigate2(platform::WebBrowser&, const platform::Dispatch&,
                                               const std::string& URL, long, const std::string&,
                                               const platform::RequestExtras&, bool&) {
    // The log starts over with each of these events, so it holds only what followed the latest
    // one.
    lvEventLogStore->clear();
    AddToEventLog("OnBeforeNavigate2 " + URL);
    ToolBtnStop->set_sensitive(true);
}

void TfrmMyBrowser::WebBrowser1NavigateComplete2(platform::WebBrowser& Sender,
                                                 const platform::Dispatch&,
                                                 const std::string& URL) {
    AddToEventLog("OnNavigateComplete2 " + URL);
    // A page that keeps navigating (a redirect loop) must not take over what the user is
    // typing: the address is shown again once the user goes.
    if (!url_typed_ || !edURL->has_focus())
        edURL->set_text(Sender.LocationURL());
}

void TfrmMyBrowser::WebBrowserHungChange(platform::WebBrowser& Sender, bool) {
    // The flag in the event is ignored, since UpdateStopButton asks the browser itself; a change
    // in a background tab leaves the button as it is.
    if (GetActiveBrowser().get() == &Sender)
        UpdateStopButton();
}

void TfrmMyBrowser::WebBrowserKeepsNavigatingChange(platform::WebBrowser& Sender, bool) {
    if (GetActiveBrowser().get() == &Sender)
        UpdateStopButton();
}

void TfrmMyBrowser::UpdateStopButton() {
    BrowserPtr browser = GetActiveBrowser();
    // The order matters: the pointer and alive() are tested before the browser is asked anything
    // else. One reason is then enough, so a browser that is not busy but has not reached
    // READYSTATE_COMPLETE still leaves Stop enabled.
    ToolBtnStop->set_sensitive(browser && browser->alive() &&
                               (browser->Busy() || browser->Hung() || browser->KeepsNavigating() ||
                                browser->ReadyState() != platform::READYSTATE_COMPLETE));
}

void TfrmMyBrowser::WebBrowser1DocumentComplete(platform::WebBrowser& Sender,
                                                const platform::Dispatch& pDisp,
                                                const std::string& URL) {
    // Compared by address: the event is for the top document only when it carries the sender's own
    // control interface. Everything else is a frame.
    if (&pDisp == &Sender.ControlInterface()) {
        AddToEventLog("OnDocumentComplete " + URL);
        ProgressBar1->set_fraction(0);
        StatusPanel0->set_text("");
        UpdateStopButton();
        return;
    }
    // A cast to a reference throws std::bad_cast if the object is not a FrameDispatch, so other
    // kinds must not reach this point.
    const auto& frame = dynamic_cast<const platform::FrameDispatch&>(pDisp);
    AddToEventLog("Frame \"" + frame.name() + "\" loaded");
    // The browser reports a bounded number of frame loads per page: the log says where it
    // stops, so that the missing ones are not taken for frames that never loaded.
    if (frame.last_reported())
        AddToEventLog(kFrameLoadsNotLogged);
}
