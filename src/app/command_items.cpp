#include "app/main_window.h"

#include "app/message_box.h"

#include "wbfuncs/commands.h"

void TfrmMyBrowser::wire_command_items() {
    auto get = [this](const char* name, auto*& widget) {
        builder_->get_widget(name, widget);
        if (!widget)
            throw std::runtime_error(std::string("The window layout lacks ") + name);
    };
    get("SaveAs1", SaveAs1);
    get("Print1", Print1);
    get("PrintPreview1", PrintPreview1);
    get("PageSetup1", PageSetup1);
    get("Properties1", Properties1);
    get("OfflineMode1", OfflineMode1);
    get("Cut1", Cut1);
    get("Copy1", Copy1);
    get("Paste1", Paste1);
    get("SelectAll1", SelectAll1);
    get("Search1", Search1);
    get("ViewSource1", ViewSource1);
    get("CharacterSet1", CharacterSet1);
    get("Zoom1", Zoom1);
    get("DesignMode1", DesignMode1);
    get("AddHTML1", AddHTML1);
    get("Cookie1", Cookie1);
    get("InternetOptions1", InternetOptions1);
    get("Largest1", Largest1);
    get("Large1", Large1);
    get("Medium1", Medium1);
    get("Small1", Small1);
    get("Smallest1", Smallest1);
    get("CharSetAutomatic", CharSetAutomatic);
    get("WesternEuropeanISO1", WesternEuropeanISO1);
    get("UnicodeUTF81", UnicodeUTF81);
    get("ChineseTraditionalBIG51", ChineseTraditionalBIG51);
    get("Korean1", Korean1);
    get("urkishWindows1", urkishWindows1);
    FCharsetMark = CharSetAutomatic;

    chk3DBorderStyle->signal_toggled().connect(
        sigc::mem_fun(*this, &TfrmMyBrowser::chk3DBorderStyleClick));
    chkNoScrollBars->signal_toggled().connect(
        sigc::mem_fun(*this, &TfrmMyBrowser::chkNoScrollBarsClick));
}
