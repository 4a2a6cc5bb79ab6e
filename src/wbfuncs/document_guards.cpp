/*
 * Tests whether a browser holds an HTML document and restyles the page's body inline, doing
 * nothing when browser, document or body is null.
 */
#include "wbfuncs/wbfuncs.h"

namespace wbfuncs {

bool DocumentLoaded(const BrowserPtr& browser) {
    if (!browser)
        return false;
    auto document = browser->Document();
    return document && document->query_html_document().has_value();
}

void SetBodyBorder(const BrowserPtr& browser, bool show) {
    if (!browser)
        return;
    auto document = browser->Document();
    if (!document)
        return;
    // Only null is ruled out above, so a non-HTML document still reaches as_html_document(),
    // unlike in SetBodyScrollBars.
    if (auto body = document->as_html_document().body())
        body->style().set("borderStyle", show ? "" : "none");
}

void SetBodyScrollBars(const BrowserPtr& browser, bool hide) {
    if (!DocumentLoaded(browser))
        return;
    if (auto body = browser->Document()->as_html_document().body())
        body->style().set("overflow", hide ? "hidden" : "");
}

} // namespace wbfuncs
