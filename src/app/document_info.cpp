#include "app/main_window.h"

// Few users open Document Info, and its seven views are a third of the window's widgets: they are
// built the first time the tab is shown, not at start.
void TfrmMyBrowser::BuildDocumentInfo() {
    if (PageControlInfos)
        return;
    auto builder = Gtk::Builder::create_from_resource("/org/zelvane/ui/document_info.ui");
    builder->get_widget("PageControlInfos", PageControlInfos);
    if (!PageControlInfos)
        throw std::runtime_error("The window layout lacks PageControlInfos");
    document_info_builder_ = builder;
    TabSheet7->pack_start(*PageControlInfos, Gtk::PACK_EXPAND_WIDGET);
    PageControlInfos->signal_switch_page().connect(
        [this](Gtk::Widget*, guint) { PageControlInfosChange(); });
}
