#include "app/main_window.h"

void TfrmMyBrowser::ShowStatusNote(const std::string& text) {
    status_note_ = text;
    status_note_browser_ = GetActiveBrowser();
    StatusPanel1->set_text(text);
}

void TfrmMyBrowser::ClearStatusNote() {
    // What the page wrote there since (a link's address) is the page's, not ours to take away.
    if (!status_note_.empty() && StatusPanel1->get_text() == status_note_)
        StatusPanel1->set_text("");
    status_note_.clear();
    status_note_browser_.reset();
}

void TfrmMyBrowser::clear_status_note_of(const platform::WebBrowser* browser) {
    if (!status_note_.empty() && status_note_browser_.lock().get() == browser)
        ClearStatusNote();
}
