#include "script_errors.h"

#include <string_view>

namespace platform {
namespace {

// What the engine answers for a document whose server forbids every script in it
// (Content-Security-Policy: sandbox without allow-scripts).
constexpr std::string_view kScriptsForbidden = "Cannot execute JavaScript in this document";

} // namespace

std::string plain_script_error(const std::string& engine_text) {
    if (engine_text.starts_with(kScriptsForbidden))
        return std::string(kScriptsForbidden) +
               ": the page's server forbids every script in it (a sandboxed page), and Zelvane "
               "needs one to do this. The page itself still shows; View > Source Code shows its "
               "markup.";
    return engine_text;
}

} // namespace platform
