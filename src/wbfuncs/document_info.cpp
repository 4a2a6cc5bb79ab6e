#include "wbfuncs/document_info.h"

#include "base/errors.h"
#include "base/user_message.h"
#include "engine/scratch_document.h"
#include "engine/script_channel.h"

#include <cmath>

namespace wbfuncs {

using platform::Json;

namespace {

// A value of the page joined into text.
std::string text_of(const Json& value) {
    if (value.is_string())
        return value.as_string();
    if (value.is_number()) {
        double number = value.as_number();
        if (number == std::floor(number) && std::fabs(number) < 1e15)
            return std::to_string(static_cast<long long>(number));
        return value.dump();
    }
    if (value.is_bool())
        return value.as_bool() ? "true" : "false";
    if (value.is_null())
        return {};
    return value.dump();
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(from, start)) != std::string::npos;
         start = at + from.size()) {
        result.append(text, start, at - start);
        result.append(to);
    }
    result.append(text, start, std::string::npos);
    text = std::move(result);
}

// What a collector of the page answered: its lines, then its error, which reaches the caller
// once the lines before it are in place.
void append_items(const Json& answer, const char* key, std::vector<std::string>& items) {
    if (answer[key].is_array())
        for (const Json& item : answer[key].as_array())
            items.push_back(text_of(item));
}

void throw_if_failed(const Json& answer) {
    if (answer["error"].is_string())
        throw platform::ScriptError(answer["error"].as_string());
}

// Splits text into lines at CR LF, CR or LF; a break at the end starts no further line.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

void collect_links(const platform::FrameDocument& document, std::vector<std::string>& items) {
    const Json& answer = document.answer();
    append_items(answer, "items", items);
    throw_if_failed(answer);
    for (const platform::FrameDocument& frame : document.frames()) {
        // A frame whose document could not be read is not passed over in silence: its line
        // says so, lest the list look complete.
        if (!frame.unread_because().empty()) {
            items.push_back(UnreadFrameLine(frame));
            continue;
        }
        // A frame that fails loses the rest of its own links and frames, nothing more: its
        // holder goes on with the next frame.
        try {
            collect_links(frame, items);
        } catch (const platform::ScriptError&) {
        }
    }
}

bool visit_document(const platform::FrameDocument& document, const DocumentVisitor& visit) {
    if (!visit(document))
        return false;
    for (const platform::FrameDocument& frame : document.frames()) {
        if (!frame.is_html())
            throw platform::InterfaceNotSupported(
                "the frame " + frame.URL() +
                " shows a document that is not an HTML page, so the frames are read up to it "
                "only. Open its address in a tab of its own to see it.");
        if (!visit_document(frame, visit))
            return false;
    }
    return true;
}

int image_for_type(const std::string& type) {
    if (type == "submit")
        return kImageSubmit;
    if (type == "text")
        return kImageText;
    if (type == "file")
        return kImageFile;
    if (type == "hidden")
        return kImageHidden;
    if (type == "checkbox")
        return kImageCheckbox;
    if (type == "radio")
        return kImageRadio;
    if (type == "select-one")
        return kImageSelectOne;
    return kNoImage;
}

// The top document, when the browser holds one; an error for a document that is not HTML.
std::optional<platform::HTMLDocument> html_document_of(const BrowserPtr& browser) {
    if (!browser)
        return std::nullopt;
    auto document = browser->Document();
    if (!document)
        return std::nullopt;
    return document->as_html_document();
}

} // namespace

void SaveDocumentToStream(const platform::HTMLDocument* document, std::string& stream) {
    if (!document)
        throw platform::Error("Assertion failure (WBFuncs, line 682)");
    stream.clear();
    Json markup = document->collect("source");
    if (markup.is_string())
        stream = markup.as_string();
}

std::string GetDocumentSource(const std::optional<platform::Document>& document) {
    std::string result;
    if (!document)
        return result;
    // Only an HTML document writes itself out.
    if (auto html = document->query_html_document())
        SaveDocumentToStream(&*html, result);
    // Two passes, in this order: a line that starts with a tab loses it, and a CR LF already in
    // the text gains a CR.
    replace_all(result, "\n\t", "\r\n");
    replace_all(result, "\n", "\r\n");
    if (result.compare(0, 3, "\xFF\xFE<") == 0)
        result.clear();
    return result;
}

void GetDocumentPlainText(const BrowserPtr& browser, std::vector<std::string>& lines,
                          std::chrono::milliseconds bound) {
    if (!browser)
        return;
    auto document = browser->Document();
    if (!document)
        return;
    const std::string text = GetDocumentSource(document) + "\r\n";
    try {
        platform::ScratchDocument scratch(*browser, bound);
        // The engine parses and lays out the copy in one call: a large page takes in proportion.
        const auto work = bound + platform::parse_allowance(text.size());
        scratch.allow(work);
        platform::HTMLDocument copy = scratch.document();
        copy.set_designMode("on");
        copy.wait_until_complete(work);
        // Written, out of design mode and closed (the engine keeps a written document loading
        // until then) in one call: see writeCopy.
        copy.collect("writeCopy", Json(Json::Object{{"markup", Json(text)}}));
        copy.wait_until_complete(work);
        auto body = copy.body();
        if (!body)
            throw platform::ScriptError("'body' is null or not an object");
        lines = split_lines(body->text("innerText"));
    } catch (const platform::PageDidNotAnswer&) {
        platform::ShowMessage(kPlainTextFailed, platform::MessageKind::Error);
    } catch (const platform::BrowserGone&) {
        // Closed or quitting meanwhile: nobody is left to show the text to.
    }
}

std::string UnreadFrameLine(const platform::FrameDocument& frame) {
    return "[" + frame.unread_because() + ": " + frame.URL() + "]";
}

void GetDocumentLinks(const BrowserPtr& browser, std::vector<std::string>& items) {
    items.clear();
    auto document = html_document_of(browser);
    if (!document)
        return;
    // The whole tree in one call; the walk below keeps its order and its rules.
    collect_links(document->frame_tree("links"), items);
}

bool ForEachDocument(const platform::HTMLDocument& document, const DocumentVisitor& visit) {
    return visit_document(document.frame_tree(), visit);
}

void GetDocumentImages(const BrowserPtr& browser, std::vector<std::string>& items,
                       const UrlCacheLookup& find) {
    items.clear();
    auto document = html_document_of(browser);
    if (!document)
        return;
    Json answer = document->collect("images");
    if (answer["items"].is_array()) {
        for (const Json& item : answer["items"].as_array()) {
            std::string src = text_of(item);
            items.push_back("--url  :" + src);
            std::string local;
            if (!find || !find(src, local))
                local.clear();
            items.push_back("--local:" + local);
        }
    }
    throw_if_failed(answer);
}

std::vector<std::string> GetPictureDetails(const BrowserPtr& browser, int index,
                                           const std::string& src) {
    auto document = html_document_of(browser);
    if (!document)
        throw platform::ScriptError("The page no longer holds this picture: refresh the view");
    Json answer = document->collect("pictureDetails",
                                    Json(Json::Object{{"index", Json(index)}, {"src", Json(src)}}));
    std::vector<std::string> lines{"Shown: " + text_of(answer["current"])};
    auto add_candidates = [&lines](const std::string& head, const Json& candidates) {
        if (!candidates.is_array())
            return;
        for (const Json& candidate : candidates.as_array()) {
            std::string line = head + text_of(candidate["url"]);
            std::string descriptors = text_of(candidate["descriptors"]);
            if (!descriptors.empty())
                line += " " + descriptors;
            lines.push_back(std::move(line));
        }
    };
    add_candidates("srcset: ", answer["srcset"]);
    if (answer["sources"].is_array())
        for (const Json& source : answer["sources"].as_array()) {
            std::string head = "<source";
            for (const char* attribute : {"media", "type"})
                if (std::string value = text_of(source[attribute]); !value.empty())
                    head += std::string(" ") + attribute + "=" + value;
            add_candidates(head + ">: ", source["srcset"]);
        }
    if (answer["backgrounds"].is_array())
        for (const Json& background : answer["backgrounds"].as_array())
            lines.push_back("Background: " + text_of(background));
    return lines;
}

bool GetDocumentFields(const BrowserPtr& browser, std::vector<std::string>& items) {
    items.clear();
    auto document = html_document_of(browser);
    if (!document)
        return false;
    Json answer = document->collect("fields");
    append_items(answer, "lines", items);
    throw_if_failed(answer);
    return answer["complete"].is_bool() && answer["complete"].as_bool();
}

bool IsObjectValue(const Json& value) {
    return value.is_object() || value.is_array();
}

void FillObjectTree(ObjectTree& tree, const BrowserPtr& browser) {
    tree.Clear();
    tree.BeginUpdate();
    struct EndUpdate {
        ObjectTree& tree;
        ~EndUpdate() { tree.EndUpdate(); }
    } end_update{tree};

    auto document = html_document_of(browser);
    if (!document)
        return;
    Json answer = document->collect("objects");
    std::optional<ObjectTree::Node> first;
    const Json& forms = answer["forms"];
    for (std::size_t f = 0; forms.is_array() && f < forms.as_array().size(); ++f) {
        const Json& form = forms.as_array()[f];
        const Json& name = form["name"];
        std::string text = "Form" + std::to_string(f) + ": " +
                           (IsObjectValue(name) ? text_of(name["name"]) : text_of(name));
        ObjectTree::Node form_node = tree.Add(std::nullopt, text, kImageForm, kImageForm);
        if (!first)
            first = form_node;
        const Json& controls = form["controls"];
        for (const Json& control : controls.is_array() ? controls.as_array() : Json::Array{}) {
            if (control["text"].is_string()) {
                // The node takes the image of its type once the type was read.
                int image = control["type"].is_string()
                                ? image_for_type(control["type"].as_string())
                                : kImageError;
                ObjectTree::Node node =
                    tree.Add(form_node, control["text"].as_string(), image, image);
                if (control["children"].is_array())
                    for (const Json& child : control["children"].as_array())
                        tree.Add(node, text_of(child), kNoImage, kNoImage);
            }
            if (control["error"].is_string())
                tree.Add(form_node, control["error"].as_string(), kImageError, kImageError);
        }
    }
    throw_if_failed(answer);
    if (first)
        tree.ExpandAll(*first);
}

} // namespace wbfuncs
