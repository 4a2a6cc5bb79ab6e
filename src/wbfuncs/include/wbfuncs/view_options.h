#pragma once

#include "wbfuncs/wbfuncs.h"

#include <cstdint>
#include <string>

// Text size, the document's encoding and offline mode (the program's connected state).
namespace wbfuncs {

// The text size level, 0 (smallest) to 4 (largest), as the document reads it back; 0 without an
// HTML document or when the document has no level to give.
int GetTextSize(const BrowserPtr& browser);
// Nothing without an HTML document; errors of the control reach the caller.
void SetTextSize(const BrowserPtr& browser, std::uint8_t level);

// Forces the document's encoding and decodes it again; "_autodetect_all" returns to automatic.
// False, changing nothing, without an HTML document or for a name the document refuses.
bool SetDocumentCharset(const BrowserPtr& browser, const std::string& name);

// Takes the whole program off the network, or back. Failures are ignored.
void SetGlobalOffline(bool offline);
bool IsGlobalOffline();

} // namespace wbfuncs
