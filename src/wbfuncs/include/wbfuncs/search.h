#pragma once

#include "wbfuncs/wbfuncs.h"

#include <optional>
#include <string>

// Search and highlight: every occurrence of a text in the page, marked in the live document.
namespace wbfuncs {

// The style of each mark, and its opening tag; "</span>" closes it.
inline constexpr const char* kSearchMarkStyle = "background-color: yellow; font-weight: bolder;";
inline const std::string kSearchMarkTag = std::string("<span style=\"") + kSearchMarkStyle + "\">";

// Marks every occurrence of the text in the rendered text of the document's body, without
// regard to case, from the start of the body to its end, in one call into the page that marks in
// slices between which the page and the program run (RemoveSearchMarks meanwhile ends the search,
// which then gives none; a page that holds its thread meanwhile makes it fail with
// PageDidNotAnswer and mark nothing more): each match goes into a mark (an inline element it covers
// in part is split, its matched part going inside); a second search marks the marked occurrences
// once more. The view ends showing the last one marked. Gives how many were marked; none when
// nothing was searched: no browser, a page still loading, no document, an empty text, no body.
// Throws InterfaceNotSupported for a document that is not HTML and for a body that is not a BODY
// element (a frameset), platform::Error for a failure of the page.
std::optional<long> SearchAndHighlight(const BrowserPtr& browser, const std::string& text);

// Removes the marks of the searches above from the browser's document and joins what they split,
// so that its text nodes and elements are as before the first search. Gives how many marks went;
// 0 without an HTML document. Throws platform::Error for a failure of the page.
long RemoveSearchMarks(const BrowserPtr& browser);

} // namespace wbfuncs
