#pragma once

#include "base/json.h"
#include "engine/command_target.h"
#include "engine/frame_document.h"
#include "engine/script_channel.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A live object of a page's document model, reached by name. Each call is one synchronous round
// trip into the page; errors of the page arrive as ScriptError. An object belongs to one
// document: once that one is replaced, a call fails (DocumentReplaced, or in the page "The
// object is no longer part of the page") and never reaches an object of the next one. The page
// keeps the object for as long as a copy of this proxy lives.
class DomObject {
public:
    // An object of the document the channel shows now: kDocumentHandle or kWindowHandle.
    DomObject(std::shared_ptr<ScriptChannel> channel, long long handle)
        : channel_(std::move(channel)), handle_(handle), document_(channel_->document()),
          page_document_(channel_->page_document()) {}
    // The object that an answer of the page named ({"$h": handle, "$d": document}) while the
    // channel showed `document`. Make it before the next call: the page drops objects that
    // nobody took by then.
    DomObject(std::shared_ptr<ScriptChannel> channel, const Json& reference,
              unsigned long document);

    // Member names are matched without regard to case.
    Json get(std::string_view member) const;
    void put(std::string_view member, const Json& value) const;
    Json invoke(std::string_view method, Json::Array arguments = {}) const;

    // A member that holds an object; throws when it holds none.
    DomObject object(std::string_view member) const;
    // A member that may hold an object.
    std::optional<DomObject> object_or_none(std::string_view member) const;
    // A member converted to text (empty for null).
    std::string text(std::string_view member) const;

    // How this object travels as an argument of a call.
    Json reference() const;
    long long handle() const { return handle_; }
    const std::shared_ptr<ScriptChannel>& channel() const { return channel_; }

    static bool is_reference(const Json& value);

    static constexpr long long kDocumentHandle = 1;
    static constexpr long long kWindowHandle = 2;

protected:
    ScriptChannel::Target target() const { return {document_, page_document_, std::nullopt}; }

    std::shared_ptr<ScriptChannel> channel_;
    long long handle_;
    // The document the object belongs to, as the view counts them and as the page names it
    // (empty when the page had not named it yet).
    unsigned long document_;
    std::string page_document_;
    // Keeps the page's object while a copy of this proxy lives.
    std::shared_ptr<const ObjectHandle> held_;
};

class HTMLStyle : public DomObject {
public:
    explicit HTMLStyle(DomObject object) : DomObject(std::move(object)) {}
    void set(std::string_view property, const std::string& value) const { put(property, value); }
};

class HTMLElement : public DomObject {
public:
    using DomObject::DomObject;
    explicit HTMLElement(DomObject object) : DomObject(std::move(object)) {}

    std::string tagName() const { return text("tagName"); }
    std::string innerHTML() const { return text("innerHTML"); }
    void set_innerHTML(const std::string& markup) const { put("innerHTML", markup); }
    HTMLStyle style() const { return HTMLStyle(object("style")); }
};

class HTMLWindow : public DomObject {
public:
    explicit HTMLWindow(DomObject object) : DomObject(std::move(object)) {}
    // Gives the page's window the keyboard focus, also the focus of the program's window.
    void focus() const;
    std::string name() const { return text("name"); }
};

// The HTML document interface of a document.
class HTMLDocument : public DomObject {
public:
    explicit HTMLDocument(std::shared_ptr<ScriptChannel> channel)
        : DomObject(std::move(channel), kDocumentHandle) {}

    std::optional<HTMLElement> body() const;
    HTMLWindow parentWindow() const { return HTMLWindow(object("parentWindow")); }
    std::string readyState() const { return text("readyState"); }
    std::string URL() const { return text("URL"); }
    std::string cookie() const { return text("cookie"); }
    // Forces the encoding the document is decoded with at the next charset refresh (Refresh2
    // with REFRESH_CHARSET); "_autodetect_all" returns to automatic. Throws ScriptError for a
    // name the engine does not know.
    void set_charset(const std::string& name) const { put("charset", name); }
    // Whether an editing command ("Copy", "Cut", "Paste", ...) can run now.
    bool queryCommandEnabled(const std::string& command) const;
    // "On" while the document is being edited in place, otherwise "Off".
    std::string designMode() const { return text("designMode"); }
    // "On" or "Off" (in any letter case).
    void set_designMode(const std::string& mode) const { put("designMode", mode); }
    // Writes markup into the document (opening it first when it is closed).
    void write(const std::string& markup) const { invoke("write", {Json(markup)}); }
    // Ends the writing: the document finishes parsing, then loads what the markup names.
    void close() const { invoke("close"); }
    // Sleeps until readyState is "complete", at most `bound`: then PageDidNotAnswer.
    void wait_until_complete(std::chrono::milliseconds bound) const;

    // Runs one collector of our page library over the whole document and gives its answer.
    Json collect(std::string_view collector) const;
    // Runs one operation of our page library with its arguments, in one round trip.
    Json collect(std::string_view operation, const Json& arguments) const;
    // Runs an operation of our page library that answers later and says meanwhile that it is at
    // work (a search that marks in slices), at most `bound`.
    Json collect_later(std::string_view operation, const Json& arguments,
                       std::chrono::milliseconds bound) const;
    // The tree of documents: this one and, depth first, those of its frames and their frames,
    // of every origin, read in one round trip, with the collector's answer for each document
    // when one is named. Throws as the document's calls do.
    FrameDocument frame_tree(std::string_view collector = {}) const;
};

// What a browser's Document property gives: the loaded document of whatever kind. Only an HTML
// document offers the HTML document interface.
class Document {
public:
    Document(std::shared_ptr<ScriptChannel> channel, bool html, std::string content_type,
             std::weak_ptr<const WebBrowser> browser = {})
        : channel_(std::move(channel)), html_(html), content_type_(std::move(content_type)),
          browser_(std::move(browser)) {}

    // The query: gives the interface or nothing, never an error.
    std::optional<HTMLDocument> query_html_document() const;
    // The conversion: throws InterfaceNotSupported for a document of another kind.
    HTMLDocument as_html_document() const;
    const std::string& content_type() const { return content_type_; }
    // The document's command target, whatever its kind; nothing once its browser is gone.
    std::optional<OleCommandTarget> query_command_target() const;

private:
    std::shared_ptr<ScriptChannel> channel_;
    bool html_;
    std::string content_type_;
    std::weak_ptr<const WebBrowser> browser_;
};

} // namespace platform
