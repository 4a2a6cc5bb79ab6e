/*
 * Refreshes which menu items can be chosen from the state of the active browser. Each handler
 * fetches that browser once and hands it to EnableIfDocument, while copy, cut and paste ask
 * wbfuncs::CommandEnabled instead. Nothing is remembered, so the items show the state as it was
 * when the handler ran.
 */
#include "app/main_window.h"

#include "app/menu_marks.h"

#include "wbfuncs/commands.h"
#include "wbfuncs/view_options.h"

void TfrmMyBrowser::EnableIfDocument(const BrowserPtr& browser, Gtk::MenuItem* item) {
    // Without a browser there is nothing to ask for a document, so this test has to come first.
    if (!browser) {
        item->set_sensitive(false);
        return;
    }
    item->set_sensitive(browser->Document().has_value());
}

void TfrmMyBrowser::File1Click() {
    BrowserPtr browser = GetActiveBrowser();
    EnableIfDocument(browser, Print1);
    EnableIfDocument(browser, PrintPreview1);
    EnableIfDocument(browser, PageSetup1);
    EnableIfDocument(browser, Properties1);
    EnableIfDocument(browser, SaveAs1);
    // Setting the mark can emit the item's toggled signal; handlers that run meanwhile see
    // MarkBeingSet() return true.
    SetMarkQuietly(*OfflineMode1, wbfuncs::IsGlobalOffline());
    CancelDownloads1->set_sensitive(!platform::Downloads::instance().running().empty());
}

void TfrmMyBrowser::Edit2Click() {
    BrowserPtr browser = GetActiveBrowser();
    Copy1->set_sensitive(wbfuncs::CommandEnabled(browser, "Copy"));
    Paste1->set_sensitive(wbfuncs::CommandEnabled(browser, "Paste"));
    Cut1->set_sensitive(wbfuncs::CommandEnabled(browser, "Cut"));
    EnableIfDocument(browser, SelectAll1);
    EnableIfDocument(browser, Search1);
}

void TfrmMyBrowser::View1Click() {
    BrowserPtr browser = GetActiveBrowser();
    EnableIfDocument(browser, DesignMode1);
    EnableIfDocument(browser, CharacterSet1);
    EnableIfDocument(browser, ViewSource1);
}

void TfrmMyBrowser::Extras1Click() {
    BrowserPtr browser = GetActiveBrowser();
    EnableIfDocument(browser, AddHTML1);
    EnableIfDocument(browser, InternetOptions1);
    EnableIfDocument(browser, Cookie1);
}
