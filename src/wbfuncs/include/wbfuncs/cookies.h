#pragma once

#include "wbfuncs/wbfuncs.h"

#include <string>

namespace wbfuncs {

// The cookies the page can see, as its document reports them ("a=1; b=2"); empty without a
// browser, without an HTML document, or without cookies. Errors of the page reach the caller.
std::string GetDocumentCookie(const BrowserPtr& browser);

} // namespace wbfuncs
