/*
 * Ctrl+D files the active page's address and title as a favorite, then refreshes the favorites
 * menu.
 */
#include "app/main_window.h"

#include "places/shell_ui_helper.h"

#include <gdk/gdkkeysyms.h>

bool TfrmMyBrowser::FormKeyDown(GdkEventKey* event) {
    // Lock keys are masked out, but Ctrl+Shift+D doesn't match.
    bool control = (event->state & gtk_accelerator_get_default_mod_mask()) == GDK_CONTROL_MASK;
    if (!control || (event->keyval != GDK_KEY_d && event->keyval != GDK_KEY_D))
        return false;
    AddActivePageToFavorites();
    return true;
}

void TfrmMyBrowser::AddActivePageToFavorites() {
    BrowserPtr browser = GetActiveBrowser();
    std::string url = browser ? browser->LocationURL() : "";
    // Also catches a null browser, so the dereference below needs no check.
    if (url.empty()) {
        ShowMessage("No URL selected.");
        return;
    }
    platform::ShellUIHelper(this).AddFavorite(url, browser->LocationName());
    FFavoritesMenu->RefreshMenu();
}
