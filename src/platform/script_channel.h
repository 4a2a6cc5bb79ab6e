#pragma once

#include "json.h"

#include <webkit2/webkit2.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

namespace platform {

// Synchronous calls into one web view's document, in our private script world. A call sends one
// script and sleeps in the main loop until the answer comes; it ends early, with an error, when
// the view is closed, its web process dies, the application quits, or the page does not answer
// in time.
class ScriptChannel : public std::enable_shared_from_this<ScriptChannel> {
public:
    explicit ScriptChannel(WebKitWebView* view);
    ScriptChannel(const ScriptChannel&) = delete;
    ScriptChannel& operator=(const ScriptChannel&) = delete;
    ~ScriptChannel();

    // Runs zelvane.invoke(operation, arguments) and returns the value of its envelope.
    // Throws ScriptError for an error the page reported, PageDidNotAnswer, BrowserGone.
    Json call(std::string_view operation, const Json& arguments);

    // Moves the keyboard focus to the view's widget.
    void grab_focus();

    // The view is gone for good: every call under way ends and later calls fail.
    void close();
    // The web process ended: the calls under way end; later calls go to the next process.
    void interrupt();
    bool alive() const { return view_ != nullptr; }

    std::chrono::milliseconds timeout{10000};

    struct Pending;

private:
    // Runs a function body with one string argument "a" and returns its string result, or
    // nothing when the body answered null.
    std::optional<std::string> run(const char* body, const std::string& argument);
    void install_library();

    WebKitWebView* view_; // not owned: the browser owns the view and closes us first
    std::shared_ptr<int> generation_;
};

// The arguments of a script function call with one string argument, as a new reference.
GVariant* single_argument(const char* name, const std::string& value);

} // namespace platform
