#pragma once

#include <string>

namespace platform {

// The document of one frame of a page, or the page's top document, of any origin: what a walk of
// the page's tree of documents hands out. Its address and its window's name were read with the
// tree, so reading them costs no call into the page.
class FrameDocument {
public:
    FrameDocument(std::string url, std::string name)
        : url_(std::move(url)), name_(std::move(name)) {}

    const std::string& URL() const { return url_; }
    // The name of the frame's window ("" for the top document and unnamed frames).
    const std::string& name() const { return name_; }

private:
    std::string url_;
    std::string name_;
};

} // namespace platform
