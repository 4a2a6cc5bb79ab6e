#include "main_window.h"

// Commands whose work comes with the features still to be built. Each is wired to its menu item
// or button already, so that the window is complete; until then it does nothing.

void TfrmMyBrowser::File1Click() {}
void TfrmMyBrowser::Edit2Click() {}
void TfrmMyBrowser::View1Click() {}
void TfrmMyBrowser::Extras1Click() {}
void TfrmMyBrowser::SaveAs1Click() {}
void TfrmMyBrowser::Print1Click() {}
void TfrmMyBrowser::PrintPreview1Click() {}
void TfrmMyBrowser::PageSetup1Click() {}
void TfrmMyBrowser::Properties1Click() {}
void TfrmMyBrowser::OfflineMode1Click() {}
void TfrmMyBrowser::Cut1Click() {}
void TfrmMyBrowser::Copy1Click() {}
void TfrmMyBrowser::Paste1Click() {}
void TfrmMyBrowser::SelectAll1Click() {}
void TfrmMyBrowser::Search1Click() {}
void TfrmMyBrowser::ViewSource1Click() {}
void TfrmMyBrowser::urkishWindows1Click(Gtk::MenuItem*) {}
void TfrmMyBrowser::Zoom1Click() {}
void TfrmMyBrowser::Smallest1Click(Gtk::MenuItem*) {}
void TfrmMyBrowser::DesignMode1Click() {}
void TfrmMyBrowser::AddHTML1Click() {}
void TfrmMyBrowser::Cookie1Click() {}
void TfrmMyBrowser::InternetOptions1Click() {}
void TfrmMyBrowser::ToolBtnSearchClick() {}
void TfrmMyBrowser::SpeedButtonScrollTopClick() {}
void TfrmMyBrowser::SpeedButtonScrollBottomClick() {}
void TfrmMyBrowser::btnSearchAndHighlightClick() {}
void TfrmMyBrowser::chkShowElementInfoClick() {}
void TfrmMyBrowser::PageControlInfosChange() {}
bool TfrmMyBrowser::Timer1Timer() {
    return true;
}
