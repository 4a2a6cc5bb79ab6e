/*
 * Gives the dialogs one common handler signature and enters the handlers in a table that
 * register_dialog_commands passes to the command table. A handler receives both the browser and
 * its view, uses whichever its dialog needs and turns the outcome into an HRESULT. The handlers do
 * not check for a live browser or a loaded document, so that has to be settled before they are
 * called.
 */
#include "dialogs/dialog_commands.h"

#include "base/errors.h"
#include "base/user_message.h"
#include "dialogs/print_operation.h"
#include "dialogs/print_setup.h"
#include "dialogs/save_page.h"
#include "dialogs/source_window.h"
#include "engine/command_table.h"
#include "engine/web_browser.h"

#include "dialog_support.h"
#include "find_dialog.h"
#include "internet_options.h"
#include "page_properties.h"
#include "print_preview.h"

namespace platform {
namespace {

// Null when the view sits in no window; the dialogs are then given no parent.
GtkWindow* parent_of(WebKitWebView* view) {
    return window_of(GTK_WIDGET(view));
}

HRESULT save_as(const WebBrowser& browser, WebKitWebView*, unsigned, const Json&, Json&) {
    return save_page_as(browser);
}

// Printed, cancelled and failed stay three different results, so a caller need not report a
// cancelled job as an error.
HRESULT print(const WebBrowser&, WebKitWebView* view, unsigned, const Json&, Json&) {
    switch (make_print_operation(view)->run_dialog(parent_of(view))) {
    case PrintOperation::Outcome::Printed:
        return S_OK;
    case PrintOperation::Outcome::Cancelled:
        return OLECMDERR_E_CANCELED;
    case PrintOperation::Outcome::Failed:
        break;
    }
    return E_FAIL;
}

HRESULT print_preview(const WebBrowser&, WebKitWebView* view, unsigned, const Json&, Json&) {
    // An Error is shown and becomes E_FAIL; exceptions of other types pass through to the caller.
    try {
        show_print_preview(view);
    } catch (const Error& e) {
        ShowMessage(e.what(), MessageKind::Error);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT page_setup(const WebBrowser&, WebKitWebView* view, unsigned, const Json&, Json&) {
    return run_page_setup_dialog(parent_of(view)) ? S_OK : OLECMDERR_E_CANCELED;
}

HRESULT properties(const WebBrowser& browser, WebKitWebView*, unsigned, const Json&, Json&) {
    show_page_properties(browser);
    return S_OK;
}

// The find window stays open after this returns, so S_OK says that it was shown, not that text was
// found.
HRESULT find(const WebBrowser&, WebKitWebView* view, unsigned, const Json&, Json&) {
    show_find_dialog(view);
    return S_OK;
}

HRESULT view_source(const WebBrowser& browser, WebKitWebView*, unsigned, const Json&, Json&) {
    show_source_window(browser);
    return S_OK;
}

HRESULT internet_options(const WebBrowser& browser, WebKitWebView* view, unsigned, const Json&,
                         Json&) {
    show_internet_options(browser.LocationURL(), parent_of(view));
    return S_OK;
}

// A row is identified by group and number together, with a null group for the standard commands.
// The handlers are local to this namespace, so one without a row here can't be reached.
constexpr CommandEntry kDialogCommands[] = {
    {nullptr, OLECMDID_SAVEAS, save_as},
    {nullptr, OLECMDID_PRINT, print},
    {nullptr, OLECMDID_PRINTPREVIEW, print_preview},
    {nullptr, OLECMDID_PAGESETUP, page_setup},
    {nullptr, OLECMDID_PROPERTIES, properties},
    {&CGID_WebBrowser, HTMLID_FIND, find},
    {&CGID_WebBrowser, HTMLID_VIEWSOURCE, view_source},
    {&CGID_WebBrowser, HTMLID_OPTIONS, internet_options},
};

} // namespace

void register_dialog_commands() {
    register_commands(kDialogCommands);
}

} // namespace platform
