#pragma once

#include "base/json.h"
#include "engine/frame_document.h"
#include "engine/html_document.h"
#include "wbfuncs/wbfuncs.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The collectors behind the Document Info views. Each reads the document in one call per view
// (the frames' documents included), so a big page costs one round trip, not one per item. Text is
// UTF-8 throughout. Errors of the page (platform::Error) reach the caller unless a function says
// otherwise; a list that is filled keeps the lines added before the error.
namespace wbfuncs {

// Source and plain text.

// Writes the document as HTML into the stream, replacing what it held. Throws platform::Error
// "Assertion failure (WBFuncs, line 682)" for a null document: callers always pass one.
void SaveDocumentToStream(const platform::HTMLDocument* document, std::string& stream);
// The document's markup as the engine writes the live document (its doctype, then the document
// element's markup), with each LF TAB and then each LF turned into CR LF. Empty without a
// document, for a document that is not HTML, and for a text that starts with FF FE 3C.
std::string GetDocumentSource(const std::optional<platform::Document>& document);

// How long each wait for the scratch document may take.
inline constexpr std::chrono::milliseconds kScratchDocumentBound{10000};
// The message shown when the scratch document does not become ready in time.
inline constexpr const char* kPlainTextFailed = "The text of the page could not be made.";
// Replaces the lines with the text of the browser's document without markup, as a separate,
// hidden, laid-out copy of its source gives it (a document that is not HTML has no source, so no
// lines). Nothing without a document. When a wait for the copy passes its bound,
// kPlainTextFailed is shown in a message box (platform::ShowMessage) and nothing is thrown; when
// the browser closes or the program quits meanwhile, it returns quietly; on those and on every
// error the lines keep their content.
void GetDocumentPlainText(const BrowserPtr& browser, std::vector<std::string>& lines,
                          std::chrono::milliseconds bound = kScratchDocumentBound);

// Links and frames.

// Empties the items, then appends the href of every link of the document and of the documents
// of its frames, of any origin: depth first, a document's own links (only when its body is a
// BODY element) before its frames'. An error inside a frame drops the rest of that frame only.
// A frame whose document could not be read at all (a sandboxed frame) gets a line that says so
// in place of its links (UnreadFrameLine).
void GetDocumentLinks(const BrowserPtr& browser, std::vector<std::string>& items);
// The line of the Links view for a frame whose document could not be read:
// "[<why>: <address>]".
std::string UnreadFrameLine(const platform::FrameDocument& frame);

// Sees one document of the tree; false stops the walk.
using DocumentVisitor = std::function<bool(const platform::FrameDocument& document)>;
// Visits the document, then, depth first, every document embedded in it, of any origin, in the
// order of its frames. The tree is read once: a visited document's URL() and name() need no
// further call into the page. True when the walk ran to its end, false when the visitor stopped
// it. Throws platform::Error when the tree cannot be read; nothing is visited then.
bool ForEachDocument(const platform::HTMLDocument& document, const DocumentVisitor& visit);

// Images.

// Finds the local copy of an address: true and the file's path, or false and "".
using UrlCacheLookup = std::function<bool(const std::string& url, std::string& local_file)>;
// Empties the items, then appends two lines per image of the top document, in the order of its
// images: "--url  :" + src, then "--local:" + the file `find` gives for that src ("" when it
// finds none). Duplicates give duplicate pairs.
void GetDocumentImages(const BrowserPtr& browser, std::vector<std::string>& items,
                       const UrlCacheLookup& find);

// What the page chose among for the picture of the Images view at `index` (its place among the
// top document's images; `src` its address as listed): lines for the picture's details, "Shown:
// " + the address the engine picked, then one line per srcset candidate of the picture ("srcset:
// " + address + its descriptors), of each <source> of its <picture> before it ("<source media=...
// type=...>: " + address + descriptors), and per background picture of its style ("Background:
// " + address). Throws platform::Error when the page no longer holds that picture or cannot
// answer.
std::vector<std::string> GetPictureDetails(const BrowserPtr& browser, int index,
                                           const std::string& src);

// Fields.

// Empties the items, then appends one line per control of every form of the top document:
// "Name :<name> ; ID :<id> ; TagName :<tag> ; toString :<text> ; innerText :<text> ;
// innerHTML :<markup>". A control one of whose members fails (missing, undefined or null, or
// throws) ends the listing silently before its own line. True when every control was listed;
// false without a document or forms, or when a control ended the listing.
bool GetDocumentFields(const BrowserPtr& browser, std::vector<std::string>& items);

// Object view.

// True when a value read from the document is an object of the page (an element, a collection),
// false for text, numbers, booleans and null. Never fails.
bool IsObjectValue(const platform::Json& value);

// Node images of the object view: indexes into the toolbar's eight pictures.
inline constexpr int kNoImage = -1;
inline constexpr int kImageText = 0;
inline constexpr int kImageSubmit = 1;
inline constexpr int kImageFile = 2;
inline constexpr int kImageForm = 3;
inline constexpr int kImageHidden = 4;
inline constexpr int kImageCheckbox = 5;
inline constexpr int kImageRadio = 6;
inline constexpr int kImageSelectOne = 7;
// The image of a node that holds a control's error message.
inline constexpr int kImageError = 0;

// Where FillObjectTree puts its nodes: the window's tree widget, or a text dump.
class ObjectTree {
public:
    using Node = std::size_t;
    virtual ~ObjectTree() = default;
    // Removes every node.
    virtual void Clear() = 0;
    // Drawing is suspended between these two; EndUpdate follows every BeginUpdate.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // Adds a node as the last child of parent, or as the last top-level node.
    virtual Node Add(std::optional<Node> parent, const std::string& text, int image,
                     int selected_image) = 0;
    // Expands the node and all its descendants.
    virtual void ExpandAll(Node node) = 0;
};

// Replaces the tree's content with the top document's forms: one node per form ("Form<f>: " +
// its name), under it one per control (name + " = " + value, image by type), under that the
// type, then "MaxLen=<n>" for a text field or "<text> = <<value>>" per option of a select-one.
// A control that fails gets a node with the error's message instead, and the walk goes on. The
// first form is expanded with its descendants when the walk ends without error. Errors at form
// level reach the caller; EndUpdate is called in every case.
void FillObjectTree(ObjectTree& tree, const BrowserPtr& browser);

} // namespace wbfuncs
