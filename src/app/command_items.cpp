/*
 * Connects the two page style check boxes to their handlers, which run on each toggle, including
 * one made by code.
 */
#include "app/main_window.h"

#include "app/message_box.h"

#include "wbfuncs/commands.h"

void TfrmMyBrowser::wire_command_items() {
    chk3DBorderStyle->signal_toggled().connect(
        sigc::mem_fun(*this, &TfrmMyBrowser::chk3DBorderStyleClick));
    chkNoScrollBars->signal_toggled().connect(
        sigc::mem_fun(*this, &TfrmMyBrowser::chkNoScrollBarsClick));
}
