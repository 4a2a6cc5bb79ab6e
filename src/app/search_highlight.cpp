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
    auto marked = wbfuncs::SearchAndHighlight(browser, edSearchAndHighlight->get_text());
    if (!marked)
        return;
    StatusPanel1->set_text(std::to_string(*marked) +
                           (*marked == 1 ? " occurrence marked" : " occurrences marked"));
}

bool TfrmMyBrowser::edSearchAndHighlightKeyPress(GdkEventKey* event) {
    switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        btnSearchAndHighlightClick();
        return true;
    case GDK_KEY_Escape:
        wbfuncs::RemoveSearchMarks(GetActiveBrowser());
        return true;
    default:
        return false;
    }
}
