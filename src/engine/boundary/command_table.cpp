/*
 * Keeps one process-wide map from a command's group and number to the function that carries it
 * out, and answers status queries and run requests from it. register_commands fills the map;
 * command_status and run_command both look up through find_command, so a command must be
 * registered before either of them sees it. Failures come back as result codes, which
 * describe_result turns into messages.
 */
#include "engine/command_table.h"

#include <map>
#include <string>
#include <utility>

namespace platform {
namespace {

// A command by its group's id ("" for the standard commands) and its number.
using CommandKey = std::pair<std::string, unsigned>;

// The id is copied into the key, so two group objects with equal ids reach the same entry.
CommandKey key_of(const CommandGroup* group, unsigned id) {
    return {group ? std::string(group->id) : std::string(), id};
}

// Built on first use, so registration works even from another file's static initializer.
std::map<CommandKey, CommandRun>& table() {
    static std::map<CommandKey, CommandRun> commands;
    return commands;
}

CommandRun find_command(const CommandGroup* group, unsigned id) {
    auto found = table().find(key_of(group, id));
    return found == table().end() ? nullptr : found->second;
}

} // namespace

void register_commands(std::span<const CommandEntry> entries) {
    for (const CommandEntry& entry : entries)
        table()[key_of(entry.group, entry.id)] = entry.run;
}

int command_status(const CommandGroup* group, unsigned id, bool has_document) {
    if (!find_command(group, id))
        return 0;
    return OLECMDF_SUPPORTED | (has_document ? OLECMDF_ENABLED : 0);
}

HRESULT run_command(const CommandGroup* group, unsigned id, const WebBrowser& browser,
                    WebKitWebView* view, bool has_document, unsigned option, const Json& input,
                    Json& output) {
    CommandRun run = find_command(group, id);
    if (!run)
        return OLECMDERR_E_NOTSUPPORTED;
    // Checked after the lookup: without a document, an unregistered command still reports not
    // supported, not disabled.
    if (!has_document)
        return OLECMDERR_E_DISABLED;
    return run(browser, view, option, input, output);
}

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
