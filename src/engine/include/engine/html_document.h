#pragma once

#include "base/json.h"
#include "engine/command_target.h"
#include "engine/script_channel.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A live object of a page's document model, reached by name. Each call is one synchronous round
// trip into the page; errors of the page arrive as ScriptError.
class DomObject {
public:
    // An object of the document the channel shows now.
    DomObject(std::shared_ptr<ScriptChannel> channel, long long handle)
        : channel_(std::move(channel)), handle_(handle), document_(channel_->document()) {}
    DomObject(std::shared_ptr<ScriptChannel> channel, long long handle, unsigned long document)
        : channel_(std::move(channel)), handle_(handle), document_(document) {}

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

protected:
    std::shared_ptr<ScriptChannel> channel_;
    long long handle_;
    // The document the object belongs to: it fails, rather than reach into another document,
    // once that one is replaced.
    unsigned long document_;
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

    static constexpr long long kDocumentHandle = 1;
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
