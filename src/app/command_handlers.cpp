/*
 * Passes menu, toolbar and scroll button clicks on to the wbfuncs commands. Each handler asks for
 * the active browser at the moment of the click, so a command follows the tab in use and no
 * handler keeps a browser of its own. The result is handed on untested, and no handler reports an
 * outcome.
 */
#include "app/main_window.h"

#include "engine/ole_command.h"
#include "wbfuncs/commands.h"

void TfrmMyBrowser::SaveAs1Click() {
    wbfuncs::SaveDocumentAs(GetActiveBrowser());
}

void TfrmMyBrowser::Print1Click() {
    wbfuncs::PrintDocument(GetActiveBrowser());
}

void TfrmMyBrowser::PrintPreview1Click() {
    wbfuncs::ShowPrintPreview(GetActiveBrowser());
}

void TfrmMyBrowser::PageSetup1Click() {
    wbfuncs::ShowPageSetup(GetActiveBrowser());
}

void TfrmMyBrowser::Properties1Click() {
    wbfuncs::ShowDocumentProperties(GetActiveBrowser());
}

void TfrmMyBrowser::Cut1Click() {
    wbfuncs::CutSelection(GetActiveBrowser());
}

void TfrmMyBrowser::Copy1Click() {
    wbfuncs::CopySelection(GetActiveBrowser());
}

void TfrmMyBrowser::Paste1Click() {
    wbfuncs::PasteClipboard(GetActiveBrowser());
}

void TfrmMyBrowser::SelectAll1Click() {
    wbfuncs::SelectAllContent(GetActiveBrowser());
}

void TfrmMyBrowser::Search1Click() {
    wbfuncs::ShowFindDialog(GetActiveBrowser());
}

// Makes the same call as Search1Click; a change to how searching starts belongs in both.
void TfrmMyBrowser::ToolBtnSearchClick() {
    wbfuncs::ShowFindDialog(GetActiveBrowser());
}

void TfrmMyBrowser::ViewSource1Click() {
    wbfuncs::ShowSource(GetActiveBrowser());
}

void TfrmMyBrowser::InternetOptions1Click() {
    wbfuncs::ExecBrowserGroupCommand(GetActiveBrowser(), platform::HTMLID_OPTIONS);
}

void TfrmMyBrowser::SpeedButtonScrollTopClick() {
    wbfuncs::ScrollToTop(GetActiveBrowser());
}

void TfrmMyBrowser::SpeedButtonScrollBottomClick() {
    wbfuncs::ScrollToBottom(GetActiveBrowser());
}
