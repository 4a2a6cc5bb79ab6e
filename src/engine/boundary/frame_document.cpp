#include "engine/frame_document.h"

#include "base/errors.h"
#include "engine/script_channel.h"

#include <algorithm>
#include <map>

namespace platform {

namespace {

constexpr const char* kGone = "The object is no longer part of the page";
constexpr const char* kSandboxed =
    "The frame is sandboxed: its page may run no scripts, so its document cannot be read";
constexpr const char* kNotRead = "The frame's document could not be read";

std::string string_or_empty(const Json& value) {
    return value.is_string() ? value.as_string() : std::string();
}

} // namespace

FrameDocument::FrameDocument(std::weak_ptr<ScriptChannel> channel, std::uint64_t frame,
                             const Json& report)
    : channel_(std::move(channel)), frame_(frame), page_document_(string_or_empty(report["doc"])),
      url_(string_or_empty(report["url"])), name_(string_or_empty(report["name"])),
      html_(!report["html"].is_bool() || report["html"].as_bool()), answer_(report["answer"]),
      listed_frames_(report["frames"]) {}

FrameDocument FrameDocument::unread(std::string url, std::string name, std::string why) {
    FrameDocument document(std::move(url), std::move(name));
    document.unread_ = std::move(why);
    return document;
}

const Json& FrameDocument::answer() const {
    if (!unread_.empty())
        throw ScriptError(unread_);
    if (answer_.is_object() && answer_["ok"].is_bool() && !answer_["ok"].as_bool()) {
        const Json& error = answer_["error"];
        throw ScriptError(error.is_string() ? error.as_string() : "The page refused the call");
    }
    return answer_["value"];
}

Json FrameDocument::call(std::string_view operation, const Json& arguments) const {
    if (!unread_.empty())
        throw ScriptError(unread_);
    auto channel = channel_.lock();
    if (!channel || page_document_.empty())
        throw ScriptError(kGone);
    std::string text = channel->call_frame(frame_, page_document_, operation, arguments);
    if (text.empty())
        throw ScriptError(kGone);
    FrameDocument now(channel_, frame_, Json::parse(text));
    return now.answer();
}

FrameDocument build_frame_tree(std::weak_ptr<ScriptChannel> channel, const Json& reports) {
    // Each frame by its place: the indexes in its holders' frames, from the top down. In that
    // order a holder comes before the frames it holds, and frames in the order of their holder's.
    std::map<std::vector<int>, FrameDocument> by_path;
    if (reports.is_array()) {
        for (const Json& entry : reports.as_array()) {
            const Json& report = entry["report"];
            if (!report["path"].is_array() || !entry["frame"].is_number())
                continue;
            std::vector<int> path;
            for (const Json& index : report["path"].as_array())
                path.push_back(index.is_number() ? static_cast<int>(index.as_number()) : -1);
            auto frame = static_cast<std::uint64_t>(entry["frame"].as_number());
            by_path.try_emplace(std::move(path), channel, frame, report);
        }
    }
    // The frames a holder lists that sent no report: the engine runs no script of ours in a
    // frame whose page may run none. They are listed all the same, as unread.
    std::vector<std::pair<std::vector<int>, FrameDocument>> unread;
    for (const auto& [path, document] : by_path) {
        const Json& listed = document.listed_frames_;
        if (!listed.is_array())
            continue;
        for (std::size_t i = 0; i < listed.as_array().size(); ++i) {
            std::vector<int> place = path;
            place.push_back(static_cast<int>(i));
            if (by_path.contains(place))
                continue;
            const Json& frame = listed.as_array()[i];
            const bool sandboxed = frame["sandboxed"].is_bool() && frame["sandboxed"].as_bool();
            unread.emplace_back(std::move(place),
                                FrameDocument::unread(string_or_empty(frame["url"]),
                                                      string_or_empty(frame["name"]),
                                                      sandboxed ? kSandboxed : kNotRead));
        }
    }
    for (auto& [path, document] : unread)
        by_path.try_emplace(std::move(path), std::move(document));
    auto top = by_path.find(std::vector<int>{});
    if (top == by_path.end())
        throw ScriptError("The page's document could not be read");
    // Deepest first, each frame moves into its holder once its own frames are in it; frames
    // arrive last first, and are put in order as they move.
    for (auto it = by_path.rbegin(); it != by_path.rend(); ++it) {
        auto& frames = it->second.frames();
        std::reverse(frames.begin(), frames.end());
        if (it->first.empty())
            continue;
        std::vector<int> holder(it->first.begin(), it->first.end() - 1);
        auto parent = by_path.find(holder);
        if (parent != by_path.end())
            parent->second.frames().push_back(std::move(it->second));
    }
    return std::move(top->second);
}

} // namespace platform
