#pragma once

#include "base/json.h"

#include <glib.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The engine's view, named without WebKit's headers so that the layers above need none.
typedef struct _WebKitWebView WebKitWebView; // NOLINT(bugprone-reserved-identifier): WebKit's name

namespace platform {

// The time beyond a fixed bound that the engine may take to parse and lay out a document of
// `bytes`: about 1.5 MB a second was measured on a quiet 2-core machine, and a third of that is
// allowed for a slow or busy one.
inline std::chrono::milliseconds parse_allowance(std::size_t bytes) {
    return std::chrono::milliseconds(bytes / 500);
}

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

    // Whom a call is for, and how long it may take.
    struct Target {
        // The document the view showed (its serial): the call fails with DocumentReplaced once
        // another one shows.
        std::optional<unsigned long> document{};
        // The page's own name of the document: a call that reaches another document fails
        // there, with "The object is no longer part of the page". Empty: any document.
        std::string page_document{};
        // The answer waits for something in the page (a promise), up to this long: the page is
        // not taken as hung meanwhile, and the call fails with PageDidNotAnswer after it.
        std::optional<std::chrono::milliseconds> waits_in_page{};
        // The answer comes later from our own work in the page (a promise), which says meanwhile
        // that it is at work: the page is taken as hung only once it stops saying so for the
        // hang bound, and the call fails with PageDidNotAnswer after this bound anyway.
        std::optional<std::chrono::milliseconds> works_in_page{};
    };

    // Runs zelvane.invoke(operation, arguments) in the top document and returns the value of its
    // envelope. Throws ScriptError for an error the page reported, PageDidNotAnswer,
    // BrowserGone, DocumentReplaced.
    Json call(std::string_view operation, const Json& arguments, const Target& target);
    Json call(std::string_view operation, const Json& arguments,
              std::optional<unsigned long> document = std::nullopt) {
        return call(operation, arguments, Target{.document = document});
    }

    // One round trip for the whole page: runs the operation (none when empty) in the document of
    // every frame, of any origin, the top one included, and gives each frame's report as JSON
    // text: [{"frame": id, "report": {"path", "url", "name", "html", "doc", "answer"}}, ...], in
    // no particular order. Throws as call does.
    std::string call_frames(std::string_view operation, const Json& arguments);
    // Runs the operation in one frame's document only, if the frame still shows the document
    // the page named page_document; gives that frame's report, or "" when the frame is gone.
    std::string call_frame(std::uint64_t frame, const std::string& page_document,
                           std::string_view operation, const Json& arguments);

    // Which document the view shows: a new serial for each document it commits.
    unsigned long document() const { return document_; }
    // The page's own name of the document shown, once a call has learnt it; else empty.
    const std::string& page_document() const { return page_document_; }

    // Objects of the page that the program holds (see ObjectHandle). A handle given out in an
    // answer is dropped in the page with the next call, unless an ObjectHandle took it.
    void adopt(const std::string& page_document, long long handle);
    void release(const std::string& page_document, long long handle);
    void document_replaced();
    // While the page shows a dialog its scripts are held, so calls fail at once.
    void set_dialog_open(bool open);
    // Whether a call would get no answer now: the web process stopped answering, or a dialog
    // holds the page.
    bool blocked() const;
    // Why a call would get no answer, in the user's words: a dialog of the page, or a busy page.
    const char* why_blocked() const;
    // Names the document shown now, for telling its failures once.
    std::string page_name() const;
    // A call has waited longer than a live page would take: the page is taken as hung until it
    // answers again.
    bool overdue() const { return overdue_; }
    // Our scripts in the page said that they are still at work on our calls (a long collector):
    // the page is not taken as hung for a call that outlives the bound meanwhile.
    void working();
    bool working_within(std::chrono::milliseconds span) const;
    // A document has just loaded: the engine lays it out before it answers anything, for about
    // as long as it took to parse it. Calls are not taken as hung before `span` has passed.
    void settle(std::chrono::milliseconds span);
    bool settling() const;
    // Told when the page stops answering or answers again.
    std::function<void()> on_answering_changed;

    // Sends a script without waiting; `then` learns whether the page ran it.
    void send(const char* body, const std::string& argument, std::function<void(bool)> then);
    // Asks the page's process, without waiting, whether it still runs: unanswered for `bound`,
    // the page is taken as hung until it answers.
    void ask_alive(std::chrono::milliseconds bound);
    // The page's process was heard from otherwise (it told of the end of a load): a call
    // overdue before does not mean that it hangs now.
    void process_ran();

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
    // Whether a call unanswered for the hang bound marks the page as hung. A view that runs none
    // of a page's scripts (our scratch document) is only ever busy with our own work.
    bool watch_hangs = true;
    // For a view that works for another one: calls end with BrowserGone once this answers true.
    // Whatever makes it true must wake the main loop.
    std::function<bool()> served_gone;

    struct Pending;

private:
    // Runs a function body with one string argument "a" and returns its string result, or
    // nothing when the body answered null.
    // A call that waits in the page is not watched for a hang; each call ends at its bound.
    std::optional<std::string> run(const char* body, const std::string& argument,
                                   bool watch_hang = true,
                                   std::optional<std::chrono::milliseconds> bound = {});
    // Sends a message to our module in the page's web process and returns its answer; an error
    // of the engine's is told after `failure`.
    std::string run_message(const char* name, GVariant* parameters,
                            const char* failure = "The frames of the page could not be read: ");
    // A call's envelope, through the engine's script call in the top document, or through our
    // module in the page's process (nothing when it could not run there).
    std::optional<std::string> call_directly(const std::string& request, const Target& target);
    std::optional<std::string> call_through_module(std::string_view operation,
                                                   const Json& arguments, const Target& target,
                                                   const Json& releases);
    std::optional<std::string> wait_for(const std::shared_ptr<Pending>& pending,
                                        std::chrono::milliseconds bound);
    void install_library();
    std::shared_ptr<Pending> start(const char* body, const std::string& argument,
                                   bool may_take_long = false);
    // Sends a message to our module without waiting; unanswered for hang_bound, the page is
    // taken as hung.
    std::shared_ptr<Pending> send_message(const char* name, GVariant* parameters,
                                          std::chrono::milliseconds hang_bound);
    // The page named the document that answered.
    void answered_by(const std::string& page_document);
    // Another document shows (or none).
    void forget_page_document();

    WebKitWebView* view_; // not owned: the browser owns the view and closes us first
    std::shared_ptr<int> generation_;
    unsigned long document_ = 0;
    bool dialog_open_ = false;
    bool overdue_ = false;
    gint64 last_work_ = 0;  // monotonic time of the last word that our scripts are at work
    gint64 settled_at_ = 0; // monotonic time until which the loaded document is laid out
    std::string page_document_;
    // The document in which the engine refused our scripts: its calls go through our module.
    std::optional<unsigned long> refused_document_;
    // Handles of page_document_ that the next call drops in the page: released by the
    // program, or given out and never adopted.
    std::vector<long long> released_;
    std::vector<long long> unadopted_;
};

// One object of the page that the program holds, shared by the copies of its proxy: the page
// keeps the object alive until the last copy goes, then drops it with the next call.
class ObjectHandle {
public:
    ObjectHandle(std::weak_ptr<ScriptChannel> channel, std::string page_document, long long handle);
    ~ObjectHandle();
    ObjectHandle(const ObjectHandle&) = delete;
    ObjectHandle& operator=(const ObjectHandle&) = delete;

    long long number() const { return handle_; }
    const std::string& page_document() const { return page_document_; }

private:
    std::weak_ptr<ScriptChannel> channel_;
    std::string page_document_;
    long long handle_;
};

// The arguments of a script function call with one string argument, as a new reference.
GVariant* single_argument(const char* name, const std::string& value);

} // namespace platform
