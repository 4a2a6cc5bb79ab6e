#pragma once

#include "wbfuncs/wbfuncs.h"

#include "base/json.h"

#include <string>

// The browser's standard commands, sent to a browser control and to its document's command
// target. A browser argument may be null ("none"): every function then does nothing, and
// CommandEnabled is false.
namespace wbfuncs {

// Whether the document reports the editing command ("Copy", "Paste", "Cut") as enabled. Throws
// InterfaceNotSupported for a document that is not an HTML document.
bool CommandEnabled(const BrowserPtr& browser, const std::string& command);

// Sends a command to the document's command target (in the CGID_WebBrowser group when in_group).
// Any document with a command target receives it, HTML or not; its result and errors are
// swallowed.
void ExecDocumentCommand(const BrowserPtr& browser, bool in_group, unsigned id, unsigned option,
                         platform::Json& input, platform::Json& output);
void ExecBrowserGroupCommand(const BrowserPtr& browser, unsigned id);

// The clipboard family; the menu state is their only gate.
void CutSelection(const BrowserPtr& browser);
void CopySelection(const BrowserPtr& browser);
void PasteClipboard(const BrowserPtr& browser);
void SelectAllContent(const BrowserPtr& browser);

// Nothing unless the browser holds an HTML document (and, for Save As, is not busy).
void SaveDocumentAs(const BrowserPtr& browser);
// Tells the user when printing was cancelled or failed.
void PrintDocument(const BrowserPtr& browser);
void ShowPrintPreview(const BrowserPtr& browser);
void ShowPageSetup(const BrowserPtr& browser);
// A local file's properties for a local file, the page's properties otherwise.
void ShowDocumentProperties(const BrowserPtr& browser);
void ShowFileProperties(const std::string& path);
void ScrollToTop(const BrowserPtr& browser);
// Asks for y = 2147483647, whatever the page's height.
void ScrollToBottom(const BrowserPtr& browser);

void ShowFindDialog(const BrowserPtr& browser);
void ShowSource(const BrowserPtr& browser);

} // namespace wbfuncs
