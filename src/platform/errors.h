#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// Every failure the platform reports is one of these; the application's one handler shows the text.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A document or object does not offer the interface a caller converted it to.
class InterfaceNotSupported : public Error {
public:
    InterfaceNotSupported() : Error("Interface not supported") {}
};

// A call into a page got no answer within its bound (a hung or blocked page).
class PageDidNotAnswer : public Error {
public:
    PageDidNotAnswer() : Error("The page did not answer") {}
};

// The browser was closed or its web process ended while a call was under way.
class BrowserGone : public Error {
public:
    BrowserGone() : Error("The browser is no longer available") {}
};

// The page's document model refused a call (a missing member, an exception in the page).
class ScriptError : public Error {
public:
    using Error::Error;
};

} // namespace platform
