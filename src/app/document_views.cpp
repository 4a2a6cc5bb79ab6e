/*
 * Turns document data into plain lines and finds the addresses in them. OpenableAddressOfLine
 * narrows what AddressOfLine finds to the schemes that may be opened. ObjectTreeLines gathers
 * nodes through Add and lays them out as indented text in Lines.
 */
#include "app/document_views.h"

#include "base/errors.h"

#include <glib.h>

// The last line gets a line break too: "a" and "b" give "a\nb\n", and an empty list gives an empty
// text.
std::string JoinedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    return text;
}

std::optional<std::string> AddressOfLine(std::string_view line) {
    constexpr std::string_view picture = "--url  :";
    // Must come before the test for "--", which would otherwise refuse the picture's address along
    // with the other "--" lines.
    if (line.substr(0, picture.size()) == picture)
        line.remove_prefix(picture.size());
    if (line.empty() || line.front() == '[' || line.substr(0, 2) == "--")
        return std::nullopt;
    return std::string(line);
}

std::optional<std::string> OpenableAddressOfLine(std::string_view line) {
    auto address = AddressOfLine(line);
    if (!address)
        return std::nullopt;
    // Null for an address without a scheme, which is then not openable. The comparison ignores
    // case, so HTTP: passes.
    g_autofree char* scheme = g_uri_parse_scheme(address->c_str());
    for (const char* shown : {"http", "https", "file", "ftp"})
        if (scheme && g_ascii_strcasecmp(scheme, shown) == 0)
            return address;
    return std::nullopt;
}

void CollectFrameUrls(const wbfuncs::BrowserPtr& browser, std::vector<std::string>& lines) {
    lines.clear();
    if (!browser)
        return;
    auto document = browser->Document();
    if (!document)
        return;
    wbfuncs::ForEachDocument(document->as_html_document(),
                             [&lines](const platform::FrameDocument& frame) {
                                 lines.push_back(frame.URL());
                                 return true;
                             });
    // Drops the first address gathered, so a walk that meets a single document gives no lines.
    if (!lines.empty())
        lines.erase(lines.begin());
}

void ObjectTreeLines::Clear() {
    nodes_.clear();
    roots_.clear();
}

ObjectTreeLines::Node ObjectTreeLines::Add(std::optional<Node> parent, const std::string& text, int,
                                           int) {
    Node node = nodes_.size();
    nodes_.push_back(Entry{text, {}});
    // A node is its index in nodes_, so a parent must have been added earlier; any other parent
    // makes the node a root. This also rules out cycles, which Lines relies on to end.
    if (parent && *parent < node)
        nodes_[*parent].children.push_back(node);
    else
        roots_.push_back(node);
    return node;
}

std::vector<std::string> ObjectTreeLines::Lines() const {
    std::vector<std::string> lines;
    lines.reserve(nodes_.size());
    // Depth first without recursion: a page's tree is shallow, but its forms may be many.
    std::vector<std::pair<Node, std::size_t>> stack;
    // Pushed last to first, so that the first root is popped first; the children below follow the
    // same rule.
    for (std::size_t i = roots_.size(); i-- > 0;)
        stack.emplace_back(roots_[i], 0);
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        lines.push_back(std::string(depth * 2, ' ') + nodes_[node].text);
        const std::vector<Node>& children = nodes_[node].children;
        for (std::size_t i = children.size(); i-- > 0;)
            stack.emplace_back(children[i], depth + 1);
    }
    return lines;
}
