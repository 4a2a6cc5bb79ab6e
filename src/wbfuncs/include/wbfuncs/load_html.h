#pragma once

#include "wbfuncs/wbfuncs.h"

#include <chrono>
#include <string>
#include <string_view>

namespace wbfuncs {

// The text split into lines at every CR LF, lone CR and lone LF, each line ended by CR LF, the
// last one included: a text that ends with a line break gains no empty line, an empty text stays
// empty.
std::string WithCrLfLineEnds(std::string_view text);

// Makes the HTML (UTF-8) the browser's new document while its address stays about:blank: the
// browser goes to about:blank, sleeps until that document is there, and the text, with CR LF line
// ends, replaces it. Nothing without a browser, when the browser is closed meanwhile or the
// application quits; PageDidNotAnswer when about:blank is not there within the bound;
// InterfaceNotSupported when what came is no HTML document.
void LoadHTMLIntoBrowser(const BrowserPtr& browser, const std::string& html,
                         std::chrono::milliseconds bound = std::chrono::seconds(10));

} // namespace wbfuncs
