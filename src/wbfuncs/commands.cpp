/*
 * Carries out user commands on a browser's current page: editing, saving, printing, properties,
 * scrolling, find and source. Commands take one of three routes: the document's command target,
 * the browser's own ExecWB(), or a script call to the page's window. What differs is how failure
 * is treated: many commands drop it silently, while saving and printing show a message. Commands
 * that need a finished page test DocumentLoaded() first and otherwise do nothing.
 */
#include "wbfuncs/commands.h"

#include "base/errors.h"
#include "base/user_message.h"
#include "dialogs/file_properties.h"
#include "engine/ole_command.h"

#include <cxxabi.h>
#include <glib.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace wbfuncs {
namespace {

using platform::Json;

// Returns nothing for a null browser or one without a document, so callers need a single test
// before using the target.
std::optional<platform::OleCommandTarget> command_target_of(const BrowserPtr& browser) {
    if (!browser)
        return std::nullopt;
    auto document = browser->Document();
    if (!document)
        return std::nullopt;
    return document->query_command_target();
}

// The name of an error's class, as the Save As error box shows it.
std::string class_name(const std::exception& e) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free. If it fails, it returns
    // null and the raw type name is used.
    std::unique_ptr<char, decltype(&std::free)> readable(
        abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), &std::free);
    std::string name = readable ? readable.get() : typeid(e).name();
    auto colons = name.rfind("::");
    // Keeps what follows the last "::": in "std::bad_alloc" it is found at 3, so the text from 5
    // on, "bad_alloc", is returned.
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

// Sends the command in the standard group, with no input, and discards its output.
void exec_quietly(const BrowserPtr& browser, unsigned id) {
    Json input;
    Json output;
    ExecDocumentCommand(browser, false, id, platform::OLECMDEXECOPT_DODEFAULT, input, output);
}

// Also moves back to the left edge, since x is 0.
void scroll_to(const BrowserPtr& browser, int y) {
    if (!DocumentLoaded(browser))
        return;
    try {
        platform::DomObject window = browser->Document()->as_html_document().object("ParentWindow");
        window.invoke("ScrollTo", {Json(0), Json(y)});
    } catch (const std::exception&) {
        // A page that cannot scroll stays where it is.
    }
}

} // namespace

// Unlike the commands below, this does not catch exceptions: a failed query reaches the caller.
bool CommandEnabled(const BrowserPtr& browser, const std::string& command) {
    if (!browser)
        return false;
    auto document = browser->Document();
    if (!document)
        return false;
    return document->as_html_document().queryCommandEnabled(command);
}

// in_group selects the command group in which id is looked up, so an id must be paired with the
// right flag. Both the result code and exceptions are dropped, and without a target output stays
// as the caller set it.
void ExecDocumentCommand(const BrowserPtr& browser, bool in_group, unsigned id, unsigned option,
                         Json& input, Json& output) {
    try {
        auto target = command_target_of(browser);
        if (!target)
            return;
        target->Exec(in_group ? &platform::CGID_WebBrowser : nullptr, id, option, input, output);
    } catch (const std::exception&) {
        // The command's failures are the command's business.
    }
}

void ExecBrowserGroupCommand(const BrowserPtr& browser, unsigned id) {
    Json input;
    Json output;
    ExecDocumentCommand(browser, true, id, platform::OLECMDEXECOPT_DODEFAULT, input, output);
}

void CutSelection(const BrowserPtr& browser) {
    exec_quietly(browser, platform::OLECMDID_CUT);
}

void CopySelection(const BrowserPtr& browser) {
    exec_quietly(browser, platform::OLECMDID_COPY);
}

void PasteClipboard(const BrowserPtr& browser) {
    exec_quietly(browser, platform::OLECMDID_PASTE);
}

void SelectAllContent(const BrowserPtr& browser) {
    exec_quietly(browser, platform::OLECMDID_SELECTALL);
}

void SaveDocumentAs(const BrowserPtr& browser) {
    // A page still loading is not saved, as it may be incomplete.
    if (!DocumentLoaded(browser) || browser->Busy())
        return;
    auto target = command_target_of(browser);
    if (!target)
        return;
    Json input("");
    Json output("");
    try {
        target->Exec(nullptr, platform::OLECMDID_SAVEAS, platform::OLECMDEXECOPT_DONTPROMPTUSER,
                     input, output);
    } catch (const std::exception& e) {
        platform::ShowMessage(std::string("ERROR: Unable to show Save As dialog. ") + '\r' +
                                  class_name(e) + ": " + e.what() + ".",
                              platform::MessageKind::Error);
    }
}

// Asks whether printing is enabled before starting it. Exec() is called on the target directly,
// because its result code is needed to tell a cancel from a failure; ExecWB() would turn a failed
// code into an exception.
void PrintDocument(const BrowserPtr& browser) {
    if (!DocumentLoaded(browser))
        return;
    auto target = command_target_of(browser);
    if (!target)
        return;
    platform::OLECMD command{platform::OLECMDID_PRINT, 0};
    // QueryStatus() fills in cmdf, which starts at 0; the enabled bit is tested alone because
    // other bits may be set with it.
    if (target->QueryStatus(nullptr, command) != platform::S_OK ||
        !(command.cmdf & platform::OLECMDF_ENABLED))
        return;
    Json input;
    Json output;
    platform::HRESULT result = target->Exec(nullptr, platform::OLECMDID_PRINT,
                                            platform::OLECMDEXECOPT_PROMPTUSER, input, output);
    if (result == platform::OLECMDERR_E_CANCELED)
        platform::ShowMessage("Canceled by User");
    else if (result != platform::S_OK)
        platform::ShowMessage("Error While Printing");
}

void ShowPrintPreview(const BrowserPtr& browser) {
    if (!DocumentLoaded(browser))
        return;
    try {
        browser->ExecWB(platform::OLECMDID_PRINTPREVIEW, platform::OLECMDEXECOPT_DONTPROMPTUSER);
    } catch (const std::exception&) {
        // The preview tells of its own failures.
    }
}

void ShowPageSetup(const BrowserPtr& browser) {
    if (!DocumentLoaded(browser))
        return;
    try {
        browser->ExecWB(platform::OLECMDID_PAGESETUP, platform::OLECMDEXECOPT_PROMPTUSER);
    } catch (const std::exception&) {
        // A cancelled page setup leaves the old one.
    }
}

// A local page whose file exists gets the file's properties; any other page gets the browser's
// properties command, if that is enabled.
void ShowDocumentProperties(const BrowserPtr& browser) {
    if (!DocumentLoaded(browser))
        return;
    std::string name = browser->LocationName();
    // Only a local page names a file; a web page's title may look like a path, and must not
    // make the window show that file instead of the page.
    const char* scheme = g_uri_peek_scheme(browser->LocationURL().c_str());
    // The scheme is an interned string, so it stays valid after the temporary address it was read
    // from is gone. It is null for an address without a scheme, such as an empty one.
    bool local = scheme && g_str_equal(scheme, "file");
    if (local && g_file_test(name.c_str(), G_FILE_TEST_EXISTS)) {
        ShowFileProperties(browser->LocationName());
        return;
    }
    try {
        if (browser->QueryStatusWB(platform::OLECMDID_PROPERTIES) & platform::OLECMDF_ENABLED)
            browser->ExecWB(platform::OLECMDID_PROPERTIES, platform::OLECMDEXECOPT_PROMPTUSER);
    } catch (const std::exception&) {
        // The control's own properties dialog failed; there is nothing more to show.
    }
}

void ShowFileProperties(const std::string& path) {
    platform::show_file_properties(path);
}

void ScrollToTop(const BrowserPtr& browser) {
    scroll_to(browser, 0);
}

// INT_MAX lies beyond any page's end; the browser limits a scroll to the last reachable position,
// so the page's height need not be asked for.
void ScrollToBottom(const BrowserPtr& browser) {
    scroll_to(browser, INT_MAX);
}

// Find and view source are ids of the browser's own command group, so they go through
// ExecBrowserGroupCommand() instead of exec_quietly().
void ShowFindDialog(const BrowserPtr& browser) {
    ExecBrowserGroupCommand(browser, platform::HTMLID_FIND);
}

void ShowSource(const BrowserPtr& browser) {
    ExecBrowserGroupCommand(browser, platform::HTMLID_VIEWSOURCE);
}

} // namespace wbfuncs
