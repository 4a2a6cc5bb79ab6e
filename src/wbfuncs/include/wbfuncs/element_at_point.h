#pragma once

#include "engine/html_document.h"

#include <optional>
#include <string>

// The element under the mouse pointer, read in one call into the page.
namespace wbfuncs {

struct ElementInfo {
    std::string tagName;
    std::string id;
    std::string innerHTML;
    std::string className;
    std::string innerText;
    // An image's address, or the address of the link the element is part of; none otherwise.
    std::optional<std::string> href;
    // A CSS selector that finds the element in its document.
    std::string selector;
};

// The element the document reports at (x, y) in the view's client coordinates
// (elementFromPoint), with its fields; none when no element lies there. Throws platform::Error
// as the document's calls do.
std::optional<ElementInfo> ElementAtPoint(const platform::HTMLDocument& document, int x, int y);

} // namespace wbfuncs
