/*
 * Turns reads, writes and calls on page objects into requests on the script channel, and the
 * answers into C++ values. get, put and invoke start from request_for, which names an object by
 * its handle and a member by its name; text and object_or_none read through get. An object in an
 * answer arrives as a reference and becomes a new DomObject on the same channel and document.
 * Document offers its HTML side only when html_ is set.
 */
#include "engine/html_document.h"

#include "base/errors.h"

#include <cmath>

namespace platform {

namespace {

constexpr const char* kGone = "The object is no longer part of the page";

Json::Object request_for(long long handle, std::string_view member) {
    return Json::Object{{"h", Json(handle)}, {"m", std::string(member)}};
}
} // namespace

DomObject::DomObject(std::shared_ptr<ScriptChannel> channel, const Json& reference,
                     unsigned long document)
    : channel_(std::move(channel)), handle_(static_cast<long long>(reference["$h"].as_number())),
      document_(document),
      page_document_(reference["$d"].is_string() ? reference["$d"].as_string() : "") {
    // The document's and the window's handles are constants and get no holder; for other objects,
    // the copies of a DomObject share one ObjectHandle.
    if (handle_ != kDocumentHandle && handle_ != kWindowHandle)
        held_ = std::make_shared<const ObjectHandle>(channel_, page_document_, handle_);
}

bool DomObject::is_reference(const Json& value) {
    return value["$h"].is_number();
}

// Gives back the form the constructor reads, such as {"$h": 12}, with "$d" only when the object
// has one, so that it can be handed to the page again as a value or an argument.
Json DomObject::reference() const {
    Json::Object reference{{"$h", Json(handle_)}};
    if (!page_document_.empty())
        reference.emplace("$d", page_document_);
    return Json(std::move(reference));
}

Json DomObject::get(std::string_view member) const {
    return channel_->call("get", Json(request_for(handle_, member)), target());
}

void DomObject::put(std::string_view member, const Json& value) const {
    auto request = request_for(handle_, member);
    request.emplace("v", value);
    channel_->call("put", Json(std::move(request)), target());
}

Json DomObject::invoke(std::string_view method, Json::Array arguments) const {
    auto request = request_for(handle_, method);
    request.emplace("args", Json(std::move(arguments)));
    return channel_->call("invoke", Json(std::move(request)), target());
}

// Any plain value gives none, not only null: a member that holds text or a number is not an
// object.
std::optional<DomObject> DomObject::object_or_none(std::string_view member) const {
    Json value = get(member);
    if (!is_reference(value))
        return std::nullopt;
    return DomObject(channel_, value, document_);
}

DomObject DomObject::object(std::string_view member) const {
    auto value = object_or_none(member);
    if (!value)
        throw ScriptError("'" + std::string(member) + "' is null or not an object");
    return *value;
}

std::string DomObject::text(std::string_view member) const {
    Json value = get(member);
    if (value.is_null())
        return {};
    if (value.is_string())
        return value.as_string();
    if (value.is_bool())
        return value.as_bool() ? "true" : "false";
    if (value.is_number()) {
        double d = value.as_number();
        // Whole numbers are written without a fraction or an exponent, 3.0 as "3". The bound keeps
        // the cast within the range of long long; 2.5 and 1e15 go to dump instead.
        if (d == std::floor(d) && std::fabs(d) < 1e15)
            return std::to_string(static_cast<long long>(d));
        return value.dump();
    }
    return value.dump();
}

void HTMLWindow::focus() const {
    channel_->grab_focus();
    invoke("focus");
}

std::optional<HTMLElement> HTMLDocument::body() const {
    auto value = object_or_none("body");
    if (!value)
        return std::nullopt;
    return HTMLElement(*value);
}

bool HTMLDocument::queryCommandEnabled(const std::string& command) const {
    Json answer = invoke("queryCommandEnabled", {Json(command)});
    // An answer that is not a boolean counts as not enabled.
    return answer.is_bool() && answer.as_bool();
}

void HTMLDocument::wait_until_complete(std::chrono::milliseconds bound) const {
    // A copy, so the bound holds for this call alone.
    auto call = target();
    call.waits_in_page = bound;
    channel_->call("whenComplete", Json(), call);
}

Json HTMLDocument::collect(std::string_view collector) const {
    return channel_->call(collector, Json(), target());
}

Json HTMLDocument::collect(std::string_view operation, const Json& arguments) const {
    return channel_->call(operation, arguments, target());
}

Json HTMLDocument::collect_later(std::string_view operation, const Json& arguments,
                                 std::chrono::milliseconds bound) const {
    // Sets works_in_page, where wait_until_complete sets waits_in_page: here the bound is for an
    // operation that works, not one that waits.
    auto call = target();
    call.works_in_page = bound;
    return channel_->call(operation, arguments, call);
}

FrameDocument HTMLDocument::frame_tree(std::string_view collector) const {
    // call_frames is given no target, so a stale document is caught here; otherwise the frames of
    // a newer page could be returned as this document's. A channel that is no longer alive passes
    // this test and goes on to call_frames.
    if (document_ != channel_->document() && channel_->alive())
        throw ScriptError(kGone);
    std::string reports = channel_->call_frames(collector, Json());
    return build_frame_tree(channel_, Json::parse(reports));
}

std::optional<OleCommandTarget> Document::query_command_target() const {
    if (browser_.expired())
        return std::nullopt;
    return OleCommandTarget(browser_);
}

std::optional<HTMLDocument> Document::query_html_document() const {
    if (!html_)
        return std::nullopt;
    return HTMLDocument(channel_);
}

HTMLDocument Document::as_html_document() const {
    // Throws where query_html_document gives none. The content type is named only when there is
    // one, as in " (it is application/pdf)".
    if (!html_)
        throw InterfaceNotSupported(
            "the document shown is not an HTML page" +
            (content_type_.empty() ? std::string() : " (it is " + content_type_ + ")") +
            ", and only an HTML page can be read or changed this way. View > Source Code shows "
            "what it holds.");
    return HTMLDocument(channel_);
}

} // namespace platform
