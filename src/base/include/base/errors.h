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

// A document or object does not offer the interface a caller converted it to.
class InterfaceNotSupported : public Error {
public:
    InterfaceNotSupported() : Error("Interface not supported") {}
};

// A call into a page got no answer within its bound (a hung or blocked page).
class PageDidNotAnswer : public Error {
public:
    explicit PageDidNotAnswer(std::string page = {})
        : Error("The page did not answer", std::move(page)) {}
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
