#pragma once

#include "wbfuncs/document_info.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the Document Info views show, as lines: the window's views and `zelvane --dump` share it.

// The lines as a view's text: each followed by LF (a line that holds line breaks keeps them).
std::string JoinedLines(const std::vector<std::string>& lines);

// The address a line of Links, Frames or Images names, if it names one: a picture's line
// "--url  :ADDRESS", or a line that is an address (not a note in brackets, nor a picture's
// local copy).
std::optional<std::string> AddressOfLine(std::string_view line);
// The same, only for addresses to show in a tab: web and file addresses, not a link's script.
std::optional<std::string> OpenableAddressOfLine(std::string_view line);

// ListFrames without the list box: the address of every document below the top document, depth
// first, frames of any origin included. The walk visits the top document first; its line is
// removed at the end, so a failing walk leaves it in place.
void CollectFrameUrls(const wbfuncs::BrowserPtr& browser, std::vector<std::string>& lines);

// The object view as text: one line per node, depth first; form nodes have no indent and each
// level below adds two spaces. No images, no expansion state.
class ObjectTreeLines : public wbfuncs::ObjectTree {
public:
    void Clear() override;
    void BeginUpdate() override {}
    void EndUpdate() override {}
    Node Add(std::optional<Node> parent, const std::string& text, int image,
             int selected_image) override;
    void ExpandAll(Node) override {}

    // The lines in tree order (a node added under an earlier parent goes after that parent's
    // last descendant).
    std::vector<std::string> Lines() const;

private:
    struct Entry {
        std::string text;
        std::vector<Node> children;
    };
    std::vector<Entry> nodes_;
    std::vector<Node> roots_;
};
