#include "wbfuncs/view_options.h"

#include "wbfuncs/commands.h"

#include "engine/offline_mode.h"
#include "engine/ole_command.h"

namespace wbfuncs {

int GetTextSize(const BrowserPtr& browser) {
    if (!DocumentLoaded(browser))
        return 0;
    platform::Json input(0);
    platform::Json output;
    ExecDocumentCommand(browser, false, platform::OLECMDID_ZOOM,
                        platform::OLECMDEXECOPT_DONTPROMPTUSER, input, output);
    return output.is_number() ? static_cast<int>(output.as_number()) : 0;
}

void SetTextSize(const BrowserPtr& browser, std::uint8_t level) {
    if (!DocumentLoaded(browser))
        return;
    browser->ExecWB(platform::OLECMDID_ZOOM, platform::OLECMDEXECOPT_DODEFAULT,
                    platform::Json(static_cast<int>(level)));
}

bool SetDocumentCharset(const BrowserPtr& browser, const std::string& name) {
    bool result = false;
    if (!DocumentLoaded(browser))
        return result;
    try {
        browser->Document()->as_html_document().set_charset(name);
        result = true;
        browser->Refresh2(platform::REFRESH_CHARSET);
    } catch (const std::exception&) {
        // A name the document refuses changes nothing; a failed reload leaves the name set.
    }
    return result;
}

void SetGlobalOffline(bool offline) {
    try {
        platform::set_offline(offline);
    } catch (const std::exception&) {
        // The menu's mark shows the requested state until the File menu reads it back.
    }
}

bool IsGlobalOffline() {
    return platform::is_offline();
}

} // namespace wbfuncs
