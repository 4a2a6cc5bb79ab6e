/*
 * Shows the active page's cookie text in a message box, or says there is none.
 */
#include "app/main_window.h"

#include "wbfuncs/cookies.h"

void TfrmMyBrowser::Cookie1Click() {
    std::string text = wbfuncs::GetDocumentCookie(GetActiveBrowser());
    if (!text.empty())
        ShowMessage(text);
    else
        ShowMessage("There are no cookies in this webpage.");
}
