#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// Every failure the platform reports is one of these; the application's one handler shows the text.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& what, std::string page = {})
        : std::runtime_error(what), page_(std::move(page)) {}
    // The page the failure belongs to, when it belongs to one: a failure that a page keeps
    // causing is told to the user once per page, not once per call.
    const std::string& page() const { return page_; }

private:
    std::string page_;
};

// A document or object does not offer the interface a caller converted it to. The document
// model's own text comes first; the reason, when given, says why in the user's words and what
// to do instead.
class InterfaceNotSupported : public Error {
public:
    explicit InterfaceNotSupported(const std::string& reason = {})
        : Error(reason.empty() ? kText : std::string(kText) + ": " + reason) {}
    static constexpr const char* kText = "Interface not supported";
};

// A call into a page got no answer within its bound (a hung or blocked page). The text says
// why and what the user can do about it.
class PageDidNotAnswer : public Error {
public:
    explicit PageDidNotAnswer(std::string page = {}, const char* why = kBusy)
        : Error(why, std::move(page)) {}
    // A script of the page keeps it from answering, or it did not answer in time. What to do
    // comes first: the status bar may show only the start.
    static constexpr const char* kBusy = "The page is not answering: press Stop to end it (a "
                                         "script of the page keeps it busy), or wait and try "
                                         "again.";
    // A dialog of the page holds it until the user answers.
    static constexpr const char* kDialog = "The page is not answering: answer its dialog above "
                                           "the page, or press Stop to end the page.";
};

// The browser was closed or its web process ended while a call was under way.
class BrowserGone : public Error {
public:
    BrowserGone() : Error("The browser is no longer available") {}
};

// The document a call went to was replaced by the next one while the call ran (a redirect, a
// reload, an error page). Nobody's mistake: the next document gets its own calls.
class DocumentReplaced : public Error {
public:
    DocumentReplaced() : Error("The page was replaced while it was being read") {}
};

// A wait was started where none may run (see NoWaitScope): a fault of the program, not of the
// page.
class WaitForbidden : public Error {
public:
    using Error::Error;
};

// The page's document model refused a call (a missing member, an exception in the page).
class ScriptError : public Error {
public:
    using Error::Error;
};

} // namespace platform
