#include "app/main_window.h"

#include "app/menu_marks.h"

void TfrmMyBrowser::DesignMode1Click() {
    if (MarkBeingSet())
        return;
    // GTK has inverted the mark already, before this handler ran.
    BrowserPtr browser = GetActiveBrowser();
    if (!browser) {
        SetMarkQuietly(*DesignMode1, !DesignMode1->get_active());
        return;
    }
    auto document = browser->Document();
    if (!document)
        return;
    // A document of another kind (a text file, an image) raises its error after the mark turned.
    platform::HTMLDocument html = document->as_html_document();
    // The document's own mode decides, not the mark: it may have been set by the page, or the
    // mark may belong to another tab's page.
    const bool on = html.designMode() == "On";
    html.set_designMode(on ? "Off" : "On");
    SetMarkQuietly(*DesignMode1, !on);
}
