/*
 * Reads the page's cookie string, letting DocumentLoaded guard the unchecked dereference of the
 * document.
 */
#include "wbfuncs/cookies.h"

namespace wbfuncs {

std::string GetDocumentCookie(const BrowserPtr& browser) {
    std::string result;
    if (DocumentLoaded(browser))
        result = browser->Document()->as_html_document().cookie();
    return result;
}

} // namespace wbfuncs
