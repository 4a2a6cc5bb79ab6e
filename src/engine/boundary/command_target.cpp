/*
 * Gates command requests before they reach the command table: the weakly held browser is locked,
 * groups other than the standard one and the browser's own are refused, and the table is told
 * whether a document is present.
 */
#include "engine/command_target.h"

#include "engine/command_table.h"
#include "engine/web_browser.h"
#include "engine/web_view.h"

namespace platform {
namespace {

bool is_known_group(const CommandGroup* group) {
    return !group || group->id == CGID_WebBrowser.id;
}

} // namespace

HRESULT OleCommandTarget::QueryStatus(const CommandGroup* group, OLECMD& command) const {
    auto browser = browser_.lock();
    command.cmdf = 0;
    if (!is_known_group(group))
        return OLECMDERR_E_UNKNOWNGROUP;
    // A browser that is gone counts as having no document, so a registered command stays supported
    // but not enabled.
    command.cmdf = static_cast<unsigned>(
        command_status(group, command.cmdID, browser && browser->Document().has_value()));
    return S_OK;
}

HRESULT OleCommandTarget::Exec(const CommandGroup* group, unsigned id, unsigned option,
                               const Json& input, Json& output) const {
    auto browser = browser_.lock();
    // Comes before the group check, so a closed browser gives disabled even for an unknown group.
    if (!browser || !browser->alive())
        return OLECMDERR_E_DISABLED;
    if (!is_known_group(group))
        return OLECMDERR_E_UNKNOWNGROUP;
    return run_command(group, id, *browser, web_view_of(*browser), browser->Document().has_value(),
                       option, input, output);
}

} // namespace platform
