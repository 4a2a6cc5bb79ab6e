#include "app/main_window.h"

#include "wbfuncs/search.h"

#include <gdk/gdkkeysyms.h>

#include <string>

// Search and highlight: marks every occurrence of the box's text in the active page; Escape
// takes the marks away again.

void TfrmMyBrowser::btnSearchAndHighlightClick() {
    BrowserPtr browser = GetActiveBrowser();
    if (!browser)
        return;
    // A count of an earlier search must not pass for this one's, whatever comes of it.
    ClearStatusNote();
    // A page still loading is not searched: its text is not all there yet.
    if (browser->Busy()) {
        ShowStatusNote("The page is still loading: search again once it has loaded");
        return;
    }
    auto marked = wbfuncs::SearchAndHighlight(browser, edSearchAndHighlight->get_text());
    if (!marked)
        return;
    ShowStatusNote(std::to_string(*marked) +
                   (*marked == 1 ? " occurrence marked" : " occurrences marked"));
}

bool TfrmMyBrowser::edSearchAndHighlightKeyPress(GdkEventKey* event) {
    switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        btnSearchAndHighlightClick();
        return true;
    case GDK_KEY_Escape: {
        ClearStatusNote();
        const long removed = wbfuncs::RemoveSearchMarks(GetActiveBrowser());
        if (removed > 0)
            ShowStatusNote(std::to_string(removed) +
                           (removed == 1 ? " mark removed" : " marks removed"));
        return true;
    }
    default:
        return false;
    }
}
