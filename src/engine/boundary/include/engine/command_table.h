#pragma once

#include "base/json.h"
#include "engine/ole_command.h"

#include <span>
#include <string>

// Named without WebKit's headers so that the layers above need none.
typedef struct _WebKitWebView WebKitWebView;

namespace platform {

class WebBrowser;

// What one command does on a browser that holds a document, and on its view: S_OK, or why it
// did not (OLECMDERR_E_CANCELED when the user cancelled).
using CommandRun = HRESULT (*)(const WebBrowser& browser, WebKitWebView* view, unsigned option,
                               const Json& input, Json& output);

// One command of the table: its group (null for the standard commands), its number and its run.
struct CommandEntry {
    const CommandGroup* group;
    unsigned id;
    CommandRun run;
};

// The table that ExecWB and the documents' command targets dispatch through. The control adds its
// own commands (clipboard, text size) with its first browser; the libraries above add theirs (the
// dialogs) once at start. A command that is registered again takes the new run.
void register_commands(std::span<const CommandEntry> entries);

// The status bits of a command on a browser with or without a document: none for a command that
// nothing registered.
int command_status(const CommandGroup* group, unsigned id, bool has_document);
// Runs a command: OLECMDERR_E_NOTSUPPORTED for one that nothing registered, OLECMDERR_E_DISABLED
// without a document.
HRESULT run_command(const CommandGroup* group, unsigned id, const WebBrowser& browser,
                    WebKitWebView* view, bool has_document, unsigned option, const Json& input,
                    Json& output);

// The message of an error that a failed command raises.
std::string describe_result(HRESULT result);

} // namespace platform
