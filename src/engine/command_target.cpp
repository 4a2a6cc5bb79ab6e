/*
 * Runs browser commands given by number and tells which of them can run now. A null group means
 * the standard commands; the CGID_WebBrowser group adds Find, View Source and Internet Options.
 * Exec and exec_control_command both end in exec_standard for standard commands, and the two
 * status functions use the same tests of number and document, so status and execution agree on
 * what is supported. A live browser given an unknown number answers "not supported" even without a
 * page, because the number is tested before the document.
 */
#include "engine/command_target.h"

#include "base/errors.h"
#include "base/user_message.h"
#include "engine/dialog_support.h"
#include "engine/find_dialog.h"
#include "engine/internet_options.h"
#include "engine/page_properties.h"
#include "engine/print_operation.h"
#include "engine/print_preview.h"
#include "engine/print_setup.h"
#include "engine/save_page.h"
#include "engine/source_window.h"
#include "engine/web_browser.h"
#include "engine/web_view.h"

#include <array>
#include <cmath>

namespace platform {
namespace {

// The text size levels of OLECMDID_ZOOM, smallest to largest, as factors of the text.
constexpr std::array kTextSizeSteps = {0.7, 0.85, 1.0, 1.15, 1.3};

// Both status and execution ask this list first. A new standard command needs a case here as well
// as in exec_standard, which otherwise refuses it before reaching its own switch.
bool is_standard_command(int id) {
    switch (id) {
    case OLECMDID_SAVEAS:
    case OLECMDID_PRINT:
    case OLECMDID_PRINTPREVIEW:
    case OLECMDID_PAGESETUP:
    case OLECMDID_PROPERTIES:
    case OLECMDID_CUT:
    case OLECMDID_COPY:
    case OLECMDID_PASTE:
    case OLECMDID_SELECTALL:
    case OLECMDID_ZOOM:
        return true;
    default:
        return false;
    }
}

bool is_group_command(unsigned id) {
    return id == HTMLID_FIND || id == HTMLID_VIEWSOURCE || id == HTMLID_OPTIONS;
}

// alive() is tested first, so a browser that is gone is not asked for its document.
bool has_document(const WebBrowser& browser) {
    return browser.alive() && browser.Document().has_value();
}

GtkWindow* parent_of(const WebBrowser& browser) {
    return window_of(GTK_WIDGET(web_view_of(browser)));
}

// Sets the level when the input holds one (unless only asked), then answers the view's level.
// A view whose zoom was set other than by a level has none to answer.
HRESULT text_size(WebKitWebView* view, unsigned option, const Json& input, Json& output) {
    if (input.is_number() && option != OLECMDEXECOPT_DONTPROMPTUSER) {
        double level = input.as_number();
        // The level must be a whole index from 0 to 4: 2 sets the factor 1.0, while -1, 2.5 and 5
        // are refused before the view is touched. The test for a whole number also refuses NaN,
        // which passes both range comparisons.
        if (level < 0 || level >= static_cast<double>(kTextSizeSteps.size()) ||
            level != std::floor(level))
            return E_INVALIDARG;
        webkit_web_view_set_zoom_level(view, kTextSizeSteps[static_cast<size_t>(level)]);
    }
    double zoom = webkit_web_view_get_zoom_level(view);
    // The factors are compared with a small tolerance, as they are floating-point numbers. A zoom
    // of 1.15 answers level 3; a zoom of 1.1 matches no step, so the result is E_FAIL and the
    // output stays unset.
    for (size_t i = 0; i < kTextSizeSteps.size(); ++i) {
        if (std::fabs(kTextSizeSteps[i] - zoom) < 1e-6) {
            output = Json(static_cast<int>(i));
            return S_OK;
        }
    }
    return E_FAIL;
}

// Cancelling has its own code, so a caller can tell the user's choice from a failed job.
HRESULT print(const WebBrowser& browser) {
    switch (make_print_operation(web_view_of(browser))->run_dialog(parent_of(browser))) {
    case PrintOperation::Outcome::Printed:
        return S_OK;
    case PrintOperation::Outcome::Cancelled:
        return OLECMDERR_E_CANCELED;
    case PrintOperation::Outcome::Failed:
        break;
    }
    return E_FAIL;
}

// WebKit reports no outcome for an editing command, so S_OK means that it was handed over, not
// that the page changed.
HRESULT editing(const WebBrowser& browser, const char* command) {
    webkit_web_view_execute_editing_command(web_view_of(browser), command);
    return S_OK;
}

// The output is written by OLECMDID_ZOOM alone; for the other commands it stays as the caller
// passed it.
HRESULT exec_standard(const WebBrowser& browser, int id, unsigned option, const Json& input,
                      Json& output) {
    if (!is_standard_command(id))
        return OLECMDERR_E_NOTSUPPORTED;
    if (!has_document(browser))
        return OLECMDERR_E_DISABLED;
    switch (id) {
    case OLECMDID_SAVEAS:
        return save_page_as(browser);
    case OLECMDID_PRINT:
        return print(browser);
    case OLECMDID_PRINTPREVIEW:
        // Callers expect a result code, so an Error is shown to the user here and turned into
        // E_FAIL instead of travelling on.
        try {
            show_print_preview(web_view_of(browser));
        } catch (const Error& e) {
            ShowMessage(e.what(), MessageKind::Error);
            return E_FAIL;
        }
        return S_OK;
    case OLECMDID_PAGESETUP:
        return run_page_setup_dialog(parent_of(browser)) ? S_OK : OLECMDERR_E_CANCELED;
    case OLECMDID_PROPERTIES:
        show_page_properties(browser);
        return S_OK;
    case OLECMDID_CUT:
        return editing(browser, WEBKIT_EDITING_COMMAND_CUT);
    case OLECMDID_COPY:
        return editing(browser, WEBKIT_EDITING_COMMAND_COPY);
    case OLECMDID_PASTE:
        return editing(browser, WEBKIT_EDITING_COMMAND_PASTE);
    case OLECMDID_SELECTALL:
        return editing(browser, WEBKIT_EDITING_COMMAND_SELECT_ALL);
    case OLECMDID_ZOOM:
        return text_size(web_view_of(browser), option, input, output);
    // Not reached while this switch and is_standard_command list the same commands.
    default:
        return OLECMDERR_E_NOTSUPPORTED;
    }
}

HRESULT exec_group(const WebBrowser& browser, unsigned id) {
    if (!is_group_command(id))
        return OLECMDERR_E_NOTSUPPORTED;
    if (!has_document(browser))
        return OLECMDERR_E_DISABLED;
    // No default is needed: is_group_command has already refused other numbers.
    switch (id) {
    case HTMLID_FIND:
        show_find_dialog(web_view_of(browser));
        break;
    case HTMLID_VIEWSOURCE:
        show_source_window(browser);
        break;
    case HTMLID_OPTIONS:
        show_internet_options(browser.LocationURL(), parent_of(browser));
        break;
    }
    return S_OK;
}

// Groups are compared by id and not by pointer, so a caller's own CommandGroup with the same id
// counts. A null group gives false.
bool is_browser_group(const CommandGroup* group) {
    return group && group->id == CGID_WebBrowser.id;
}

} // namespace

HRESULT OleCommandTarget::QueryStatus(const CommandGroup* group, OLECMD& command) const {
    auto browser = browser_.lock();
    // The flags are cleared before the first return, so a caller finds no old flags even when the
    // group is unknown.
    command.cmdf = 0;
    if (group && !is_browser_group(group))
        return OLECMDERR_E_UNKNOWNGROUP;
    bool known = group ? is_group_command(command.cmdID)
                       : is_standard_command(static_cast<int>(command.cmdID));
    // An unknown command in a known group is not an error: the result is S_OK with flags of 0. A
    // known command stays "supported" without a browser or document and merely loses
    // OLECMDF_ENABLED.
    if (known)
        command.cmdf =
            OLECMDF_SUPPORTED | (browser && has_document(*browser) ? OLECMDF_ENABLED : 0);
    return S_OK;
}

HRESULT OleCommandTarget::Exec(const CommandGroup* group, unsigned id, unsigned option,
                               const Json& input, Json& output) const {
    // The locked pointer holds the browser for the whole call, including the time a dialog runs
    // inside it. The browser is tested before the group, so once it is gone even an unknown group
    // answers OLECMDERR_E_DISABLED, unlike in QueryStatus.
    auto browser = browser_.lock();
    if (!browser || !browser->alive())
        return OLECMDERR_E_DISABLED;
    if (!group)
        return exec_standard(*browser, static_cast<int>(id), option, input, output);
    if (!is_browser_group(group))
        return OLECMDERR_E_UNKNOWNGROUP;
    return exec_group(*browser, id);
}

// Answers the same flags as QueryStatus for the standard commands, but as the return value, with 0
// for an unknown number.
int query_control_command(const WebBrowser& browser, int id) {
    if (!is_standard_command(id))
        return 0;
    return OLECMDF_SUPPORTED | (has_document(browser) ? OLECMDF_ENABLED : 0);
}

// With a browser that is no longer alive, an unknown number answers "disabled"; the number is
// looked at after this test.
HRESULT exec_control_command(const WebBrowser& browser, int id, unsigned option, const Json& input,
                             Json& output) {
    if (!browser.alive())
        return OLECMDERR_E_DISABLED;
    return exec_standard(browser, id, option, input, output);
}

// Meant for results already known to be failures: a code without a case, S_OK included, becomes
// "Unspecified error".
std::string describe_result(HRESULT result) {
    switch (result) {
    case OLECMDERR_E_CANCELED:
        return "The command was cancelled";
    case OLECMDERR_E_NOTSUPPORTED:
        return "This command is not supported";
    case OLECMDERR_E_DISABLED:
        return "This command is not available now";
    case OLECMDERR_E_UNKNOWNGROUP:
        return "The command group is unknown";
    case E_INVALIDARG:
        return "The parameter is incorrect";
    default:
        return "Unspecified error";
    }
}

} // namespace platform
