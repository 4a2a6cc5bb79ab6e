#pragma once

#include "base/json.h"
#include "engine/ole_command.h"

#include <memory>

namespace platform {

class WebBrowser;

// The command target of a browser's document: the standard commands and those of the
// CGID_WebBrowser group, as the command table holds them (engine/command_table.h). It acts on
// whatever document its browser holds when a command runs.
class OleCommandTarget {
public:
    explicit OleCommandTarget(std::weak_ptr<const WebBrowser> browser)
        : browser_(std::move(browser)) {}

    // Fills in the status bits of one command. S_OK, or OLECMDERR_E_UNKNOWNGROUP.
    HRESULT QueryStatus(const CommandGroup* group, OLECMD& command) const;
    // Runs a command with its input and output values (null for an empty one). A cancelled
    // dialog gives OLECMDERR_E_CANCELED.
    HRESULT Exec(const CommandGroup* group, unsigned id, unsigned option, const Json& input,
                 Json& output) const;

private:
    std::weak_ptr<const WebBrowser> browser_;
};

} // namespace platform
