#pragma once

#include "base/json.h"

#include <glib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

// The engine's view, named without WebKit's headers so that the layers above need none.
typedef struct _WebKitWebView WebKitWebView;

namespace platform {

// Synchronous calls into one web view's document, in our private script world. A call sends one
// script and sleeps in the main loop until the answer comes; it ends early, with an error, when
// the view is closed, its web process dies, the application quits, its document is replaced, the
// page stops answering (a spinning script, an open dialog), or the page does not answer in time.
class ScriptChannel : public std::enable_shared_from_this<ScriptChannel> {
public:
    explicit ScriptChannel(WebKitWebView* view);
    ScriptChannel(const ScriptChannel&) = delete;
    ScriptChannel& operator=(const ScriptChannel&) = delete;
    ~ScriptChannel();

    // Runs zelvane.invoke(operation, arguments) and returns the value of its envelope. With a
    // document serial, the call is for that document only. Throws ScriptError for an error the
    // page reported, PageDidNotAnswer, BrowserGone, DocumentReplaced.
    Json call(std::string_view operation, const Json& arguments,
              std::optional<unsigned long> document = std::nullopt);

    // Which document the view shows: a new serial for each document it commits.
    unsigned long document() const { return document_; }
    void document_replaced();
    // While the page shows a dialog its scripts are held, so calls fail at once.
    void set_dialog_open(bool open);
    // Whether a call would get no answer now: the web process stopped answering, or a dialog
    // holds the page.
    bool blocked() const;
    // Names the document shown now, for telling its failures once.
    std::string page_name() const;
    // A call has waited longer than a live page would take: the page is taken as hung until it
    // answers again.
    bool overdue() const { return overdue_; }
    // Told when the page stops answering or answers again.
    std::function<void()> on_answering_changed;

    // Sends a script without waiting; `then` learns whether the page ran it.
    void send(const char* body, const std::string& argument, std::function<void(bool)> then);

    // For the answers of calls (not for callers).
    void overdue(int generation, unsigned long document);
    void answered(int generation);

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
    std::shared_ptr<Pending> start(const char* body, const std::string& argument);

    WebKitWebView* view_; // not owned: the browser owns the view and closes us first
    std::shared_ptr<int> generation_;
    unsigned long document_ = 0;
    bool dialog_open_ = false;
    bool overdue_ = false;
};

// The arguments of a script function call with one string argument, as a new reference.
GVariant* single_argument(const char* name, const std::string& value);

} // namespace platform
