#pragma once

#include "base/json.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ScriptChannel;

// The document of one frame of a page, or the page's top document, of any origin: what a walk of
// the page's tree of documents hands out. Its address, its window's name, its kind and its frames
// were read with the tree, so reading them costs no call into the page.
class FrameDocument {
public:
    // A document known only by its address and name, with no frames and nothing to call.
    FrameDocument(std::string url, std::string name)
        : url_(std::move(url)), name_(std::move(name)) {}
    // One frame's entry of a tree read from the page: its report (see ScriptChannel::call_frames).
    FrameDocument(std::weak_ptr<ScriptChannel> channel, std::uint64_t frame, const Json& report);
    // A frame that its holder lists but whose document could not be read (a sandboxed frame
    // runs no script, ours included): its address and name as its element gives them, and why.
    static FrameDocument unread(std::string url, std::string name, std::string why);

    // The document's address, as the document gives it.
    const std::string& URL() const { return url_; }
    // The name of the frame's window ("" for the top document and unnamed frames).
    const std::string& name() const { return name_; }
    // Whether it is an HTML document: other kinds (XML, SVG) offer no HTML document interface.
    bool is_html() const { return html_; }
    // The documents of its frames, in the order of its frames collection.
    const std::vector<FrameDocument>& frames() const { return frames_; }
    std::vector<FrameDocument>& frames() { return frames_; }

    // Why the document could not be read; "" for one that was.
    const std::string& unread_because() const { return unread_; }

    // What the collector that the tree was read with answered for this document. Throws
    // ScriptError with the page's message when it failed there, and with unread_because() for
    // a document that could not be read.
    const Json& answer() const;

    // Runs an operation of our page library in this document alone, in one round trip. Fails
    // with "The object is no longer part of the page" once the frame shows another document or
    // has gone; otherwise throws as the top document's calls do.
    Json call(std::string_view operation, const Json& arguments = Json()) const;

private:
    std::weak_ptr<ScriptChannel> channel_;
    std::uint64_t frame_ = 0;
    std::string page_document_;
    std::string url_;
    std::string name_;
    bool html_ = true;
    std::string unread_;
    Json answer_;
    std::vector<FrameDocument> frames_;
    // The frames that the document's report lists (name, address, sandboxed), for the tree's
    // build.
    Json listed_frames_;

    friend FrameDocument build_frame_tree(std::weak_ptr<ScriptChannel> channel,
                                          const Json& reports);
};

// Builds the tree from the frames' reports (ScriptChannel::call_frames): each frame under the
// frame that holds it, in the order of that one's frames. A frame that its holder lists but that
// sent no report of its own is there as unread (see FrameDocument::unread). Frames that left their
// page, or whose holder could not be read, are left out. Throws ScriptError when the top document
// is missing.
FrameDocument build_frame_tree(std::weak_ptr<ScriptChannel> channel, const Json& reports);

} // namespace platform
