/*
 * Turns the address and search boxes, the toolbar buttons and picks from history or favorites into
 * commands for the active browser. The handlers share url_typed_: a key other than Enter in the
 * address box sets it, and going to an address, back, forward, home or refreshing clears it before
 * the command is given.
 */
#include "app/main_window.h"

#include "app/search_address.h"

#include "base/settings.h"
#include "wbfuncs/wbfuncs.h"

#include <gdk/gdkkeysyms.h>

namespace {
bool is_enter(const GdkEventKey* event) {
    return event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter;
}
} // namespace

void TfrmMyBrowser::btnGoClick() {
    std::string text = edURL->get_text();
    if (text.empty())
        return;
    lvEventLogStore->clear();
    url_typed_ = false;
    // The page shown may hold the navigation a while (a page that spins takes none): Stop ends
    // the wait meanwhile.
    ToolBtnStop->set_sensitive(true);
    // The destructor sets the Stop button right on every way out, also when the navigation throws.
    struct Waited {
        TfrmMyBrowser& window;
        ~Waited() { window.UpdateStopButton(); }
    } waited{*this};
    wbfuncs::NavigateAndWait(GetActiveBrowser(), text);
    // The active browser is asked for again, as another one may be active after the wait.
    wbfuncs::FocusDocument(GetActiveBrowser());
}

bool TfrmMyBrowser::edURLKeyPress(GdkEventKey* event) {
    if (!is_enter(event)) {
        // Returning false lets the entry still handle the key, so the character gets typed.
        url_typed_ = true;
        return false;
    }
    btnGoClick();
    return true;
}

bool TfrmMyBrowser::edURLDblClick(GdkEventButton* event) {
    // GDK also reports the single presses of a double click; those keep their usual effect.
    if (event->type != GDK_2BUTTON_PRESS)
        return false;
    // Selects the whole address; returning true keeps GTK from selecting just the word under the
    // pointer.
    edURL->select_region(0, -1);
    return true;
}

void TfrmMyBrowser::btnSearchClick() {
    wbfuncs::NavigateAndWait(GetActiveBrowser(),
                             SearchAddress(platform::settings().search_host, edSearch->get_text()));
}

bool TfrmMyBrowser::edSearchKeyPress(GdkEventKey* event) {
    if (!is_enter(event))
        return false;
    btnSearchClick();
    return true;
}

void TfrmMyBrowser::ToolbtnBackClick() {
    url_typed_ = false;
    wbfuncs::BrowserGoBack(GetActiveBrowser());
}

void TfrmMyBrowser::ToolBtnForwardClick() {
    url_typed_ = false;
    wbfuncs::BrowserGoForward(GetActiveBrowser());
}

void TfrmMyBrowser::ToolBtnStopClick() {
    wbfuncs::BrowserStop(GetActiveBrowser());
}

void TfrmMyBrowser::ToolBtnRefreshClick() {
    url_typed_ = false;
    wbfuncs::BrowserRefresh(GetActiveBrowser());
    ToolBtnStop->set_sensitive(true);
}

void TfrmMyBrowser::ToolBtnHomeClick() {
    url_typed_ = false;
    if (BrowserPtr browser = GetActiveBrowser())
        browser->GoHome();
}

void TfrmMyBrowser::HistoryURLSelected(Gtk::Widget*, const std::string& Url) {
    url_typed_ = false;
    if (BrowserPtr browser = GetActiveBrowser())
        browser->Navigate(Url);
}

void TfrmMyBrowser::FavoritesURLSelected(Gtk::Widget*, const std::string& Url) {
    url_typed_ = false;
    if (BrowserPtr browser = GetActiveBrowser())
        browser->Navigate(Url);
}
