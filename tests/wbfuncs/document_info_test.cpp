// The Document Info collectors over real pages: each view's lines as its format gives them, on
// fixture sites of two origins.

#include "support/browser_fixture.h"
#include "support/hang_bound.h"
#include "support/page_script.h"
#include "support/recorded_messages.h"
#include "support/two_origin_site.h"

#include "base/errors.h"
#include "engine/web_view.h"
#include "wbfuncs/document_info.h"

#include <glibmm/main.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace testing_support {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

class DocumentInfoTest : public BrowserTest {
protected:
    DocumentInfoTest() : other(ZELVANE_FIXTURES_DIR) {
        // Frames of both origins, nested both ways; the same link twice.
        serve_two_origin_site(server, other);
        server.route("/frameset.html", [this](const Request&) {
            return Response{.body = "<!DOCTYPE html><html><frameset cols=\"50%,50%\">"
                                    "<frame src=\"" +
                                    server.url("/leaf.html?left") + "\"><frame src=\"" +
                                    other.url("/leaf.html?right") + "\"></frameset></html>"};
        });
        other.route("/data.xml", [](const Request&) {
            return Response{.content_type = "application/xml",
                            .body = "<?xml version=\"1.0\"?><a href=\"x\"/>"};
        });
        server.route("/with_xml.html", [this](const Request&) {
            return Response{.body = "<!DOCTYPE html><body><a href=\"/own\">own</a><iframe src=\"" +
                                    server.url("/leaf.html?before") + "\"></iframe><iframe src=\"" +
                                    other.url("/data.xml") + "\"></iframe><iframe src=\"" +
                                    server.url("/leaf.html?after") + "\"></iframe>"};
        });
    }

    wbfuncs::BrowserPtr b() { return browser; }

    // What the Frames page lists: the walk's URLs without the first, the top document's.
    Lines list_frames() {
        Lines lines;
        wbfuncs::ForEachDocument(document(), [&](const platform::FrameDocument& d) {
            lines.push_back(d.URL());
            return true;
        });
        lines.erase(lines.begin());
        return lines;
    }

    TestServer other;
};

TEST_F(DocumentInfoTest, SourceIsTheLiveDocumentWithItsLineEndsRewritten) {
    const std::string body = "<p>Grüße — Привет 😀</p><pre>a\r\r\nb</pre>\r\nend</body></html>";
    struct Case {
        const char* page;
        std::string source;
    } cases[] = {
        // A line feed with a tab becomes CR LF, then every line feed becomes CR LF: the tab
        // goes and CR CR LF remains.
        {"source_lf.html",
         "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>" + body},
        // The engine reads CR LF in markup as a line feed.
        {"source_crlf.html",
         "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>" + body},
        // A carriage return the document holds stays, and gains another.
        {"source_cr.html", "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
                           "<p>x\r\r\ny</p></body></html>"},
        // The doctype keeps its identifiers (its name as the engine reads it); nodes outside the
        // root stay in place.
        {"source_doctype.html",
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
         "\"http://www.w3.org/TR/html4/strict.dtd\"><!-- before --><html><head></head>"
         "<body>q</body></html>"},
        // The document as it is now, not as it was sent.
        {"source_live.html", "<!DOCTYPE html><html><head></head><body><noscript>no scripts"
                             "</noscript><script>document.body.append(\"added\")</script>added"
                             "</body></html>"},
        // Another kind of document writes no source.
        {"../data.xml", ""},
    };
    for (const Case& c : cases) {
        load(server.url(std::string("/docinfo/") + c.page));
        EXPECT_EQ(wbfuncs::GetDocumentSource(browser->Document()), c.source) << c.page;
    }
    EXPECT_EQ(wbfuncs::GetDocumentSource(std::nullopt), "");
}

TEST_F(DocumentInfoTest, SavingWithoutADocumentIsAnAssertionFailure) {
    std::string stream = "old";
    try {
        wbfuncs::SaveDocumentToStream(nullptr, stream);
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "Assertion failure (WBFuncs, line 682)");
    }
}

TEST_F(DocumentInfoTest, PlainTextIsTheTextOfALaidOutCopy) {
    struct Case {
        const char* page;
        Lines lines;
    } cases[] = {
        // The copy reads the source's CR CR LF as two line breaks.
        {"source_lf.html", {"Grüße — Привет 😀", "", "a", "", "b", "end"}},
        // The page's script ran once, in the page; the copy does not run it again, and shows
        // what the page shows to a browser that runs scripts.
        {"source_live.html", {"added"}},
        // Its markup names forms after the members the copy is made with.
        {"plain_text_shadows.html", {"", "What the page says"}},
        {"../data.xml", {}},
    };
    for (const Case& c : cases) {
        load(server.url(std::string("/docinfo/") + c.page));
        Lines lines{"previous"};
        wbfuncs::GetDocumentPlainText(browser, lines);
        EXPECT_EQ(lines, c.lines) << c.page;
    }
}

TEST_F(DocumentInfoTest, PlainTextThatTakesTooLongIsToldOnceAndKeepsTheLines) {
    // The page loads its style sheet; the copy waits for it in vain.
    int asked = 0;
    server.route("/style.css", [&](const Request&) {
        return Response{.content_type = "text/css",
                        .headers = {{"Cache-Control", "no-store"}},
                        .delay = asked++ == 0 ? 0ms : 60s};
    });
    server.route("/styled.html", [this](const Request&) {
        return Response{.body = "<!DOCTYPE html><link rel=stylesheet href=\"" +
                                server.url("/style.css") + "\"><body>styled"};
    });
    // The copy's view, with its web process, is made by a first use and kept for the next.
    load(server.url("/docinfo/source_live.html"));
    Lines lines;
    wbfuncs::GetDocumentPlainText(browser, lines);
    ASSERT_EQ(lines, Lines{"added"});
    load(server.url("/styled.html"));
    RecordedMessages messages;
    lines = {"kept"};
    wbfuncs::GetDocumentPlainText(browser, lines, 500ms);
    EXPECT_EQ(lines, Lines{"kept"});
    EXPECT_EQ(messages.texts(), Lines{wbfuncs::kPlainTextFailed});
    EXPECT_EQ(asked, 2);

    // Its browser closes meanwhile: nothing to tell, the lines stay.
    Glib::signal_timeout().connect_once([this] { browser->Close(); }, 300);
    wbfuncs::GetDocumentPlainText(browser, lines, 10s);
    EXPECT_EQ(lines, Lines{"kept"});
    EXPECT_EQ(messages.texts(), Lines{wbfuncs::kPlainTextFailed});
}

TEST_F(DocumentInfoTest, LinksOfEveryDocumentDepthFirstAcrossOrigins) {
    struct Case {
        std::string page;
        int frames;
        Lines links;
    } cases[] = {
        {"/top.html",
         5,
         {server.url("/one"), server.url("/one"), server.url("/leaf-a1"), other.url("/nested"),
          server.url("/leaf-deep"), other.url("/leaf-b2"), server.url("/leaf-a2")}},
        // A frameset has no links of its own.
        {"/frameset.html", 2, {server.url("/leaf-left"), other.url("/leaf-right")}},
        // A frame whose document cannot be read as HTML is passed over.
        {"/with_xml.html",
         3,
         {server.url("/own"), server.url("/leaf-before"), server.url("/leaf-after")}},
        {"/docinfo/no_forms.html", 0, {server.url("/x"), server.url("/x")}},
    };
    for (const Case& c : cases) {
        load_with_frames(server.url(c.page), c.frames);
        Lines items{"previous"};
        wbfuncs::GetDocumentLinks(browser, items);
        EXPECT_EQ(items, c.links) << c.page;
    }
}

// A page so large that reading its links outlasts the hang bound is busy with our request, not
// hung: the collector says that it is at work, and the view is read whole.
TEST_F(DocumentInfoTest, LinksOfAPageLargerThanTheHangBoundAllows) {
    server.route("/many.html", [](const Request&) {
        return Response{.body = "<!DOCTYPE html><body><script>"
                                "const f = document.createDocumentFragment();"
                                "for (let i = 0; i < 150000; i++) {"
                                " const a = document.createElement('a'); a.href = '/n/' + i;"
                                " f.appendChild(a); }"
                                "document.body.appendChild(f);</script>"};
    });
    load(server.url("/many.html"));
    // The engine lays the links out after the load, and answers nothing meanwhile: the page's
    // own work, which a short bound would rightly take as a hang, so it is done first.
    page_eval(platform::web_view_of(*browser), "document.body.offsetHeight");
    // Shortened only now: the page's own script that builds the links outlasts it too, and a
    // page that does that while it loads is rightly taken as busy.
    HangBound bound(500ms);
    RecordedMessages messages;
    Lines links;
    ASSERT_NO_THROW(wbfuncs::GetDocumentLinks(browser, links));
    ASSERT_EQ(links.size(), 150000U);
    EXPECT_EQ(links.back(), server.url("/n/149999"));
    EXPECT_FALSE(browser->Hung());
    EXPECT_TRUE(messages.texts().empty());
}

TEST_F(DocumentInfoTest, FramesListsEveryEmbeddedDocumentInTreeOrder) {
    load_with_frames(server.url("/top.html"), 5);
    EXPECT_EQ(list_frames(), (Lines{server.url("/leaf.html?a1"), other.url("/nest.html"),
                                    server.url("/leaf.html?deep"), other.url("/leaf.html?b2"),
                                    server.url("/leaf.html?a2")}));
    load_with_frames(server.url("/frameset.html"), 2);
    EXPECT_EQ(list_frames(), (Lines{server.url("/leaf.html?left"), other.url("/leaf.html?right")}));
    load(server.url("/docinfo/no_forms.html"));
    EXPECT_EQ(list_frames(), Lines{});
    // Pages that no server sent: a blank one, our start page, our page for an address that
    // failed.
    for (const char* page : {"about:blank", "zelvane://start/", "http://127.0.0.1:1/"}) {
        load(page);
        EXPECT_EQ(list_frames(), Lines{}) << page;
        Lines links{"previous"};
        EXPECT_NO_THROW(wbfuncs::GetDocumentLinks(browser, links)) << page;
    }
}

TEST_F(DocumentInfoTest, FramesWalkStopsAtAFrameOfAnotherKindOrWhenTold) {
    load_with_frames(server.url("/with_xml.html"), 3);
    Lines seen;
    auto record = [&](const platform::FrameDocument& d) {
        seen.push_back(d.URL());
        return true;
    };
    EXPECT_THROW(wbfuncs::ForEachDocument(document(), record), platform::InterfaceNotSupported);
    EXPECT_EQ(seen, (Lines{server.url("/with_xml.html"), server.url("/leaf.html?before")}));

    load_with_frames(server.url("/top.html"), 5);
    seen.clear();
    EXPECT_FALSE(wbfuncs::ForEachDocument(document(), [&](const platform::FrameDocument& d) {
        seen.push_back(d.name());
        return d.name() != "a1";
    }));
    EXPECT_EQ(seen, (Lines{"", "a1"}));
}

TEST_F(DocumentInfoTest, ImagesWithTheirLocalCopies) {
    load(server.url("/docinfo/images.html"));
    const std::string one = server.url("/docinfo/pictures/one.png");
    const std::string two = server.url("/docinfo/pictures/two.png");
    std::vector<std::string> looked_up;
    auto find = [&](const std::string& url, std::string& local) {
        looked_up.push_back(url);
        if (url != one)
            return false;
        local = "/cache/one.png";
        return true;
    };
    Lines items{"previous"};
    wbfuncs::GetDocumentImages(browser, items, find);
    EXPECT_EQ(items, (Lines{"--url  :" + one, "--local:/cache/one.png", "--url  :" + two,
                            "--local:", "--url  :" + one, "--local:/cache/one.png",
                            "--url  :", "--local:"}));
    EXPECT_EQ(looked_up, (Lines{one, two, one, ""}));

    load(server.url("/docinfo/no_forms.html"));
    wbfuncs::GetDocumentImages(browser, items, find);
    EXPECT_EQ(items, Lines{});
}

// A picture's details: the address the engine picked, the candidates of its srcset (addresses
// with commas in them too) and of its <picture>'s sources, and its style's background pictures,
// read past a name in the markup that hides document.images. A picture that is no longer where
// the view listed it is not taken for another.
TEST_F(DocumentInfoTest, PictureDetailsAreWhatThePageChoseAmong) {
    load(server.url("/docinfo/responsive.html"));
    const std::string at = server.url("/docinfo/pictures/");
    EXPECT_EQ(wbfuncs::GetPictureDetails(browser, 0, at + "one.png"),
              Lines{"Shown: " + at + "one.png"});
    EXPECT_EQ(wbfuncs::GetPictureDetails(browser, 1, at + "two.png"),
              (Lines{"Shown: " + at + "wide.png", "srcset: " + at + "two.png 1x",
                     "srcset: " + at + "two,big.png 2x", "srcset: data:image/png;base64,AAAA 3x",
                     "<source media=(min-width: 1px) type=image/png>: " + at + "wide.png 1x",
                     "<source media=(min-width: 1px) type=image/png>: " + at + "wide-2.png 2x",
                     "<source>: " + at + "other.png", "Background: " + at + "back.png",
                     "Background: " + at + "back2.png"}));
    const struct {
        int index;
        std::string src;
    } gone[] = {{1, at + "one.png"}, {2, at + "two.png"}, {-1, at + "one.png"}};
    for (const auto& c : gone) {
        try {
            wbfuncs::GetPictureDetails(browser, c.index, c.src);
            ADD_FAILURE() << c.index << " " << c.src;
        } catch (const platform::Error& e) {
            EXPECT_STREQ(e.what(), "The page no longer holds this picture: refresh the view");
        }
    }
}

TEST_F(DocumentInfoTest, FieldsStopAtTheFirstControlThatFails) {
    load(server.url("/docinfo/forms.html"));
    auto line = [](const std::string& name, const std::string& id, const std::string& tag,
                   const std::string& type, const std::string& inner_text,
                   const std::string& inner_html) {
        return "Name :" + name + " ; ID :" + id + " ; TagName :" + tag + " ; toString :[object " +
               type + "] ; innerText :" + inner_text + " ; innerHTML :" + inner_html;
    };
    const std::string input = "HTMLInputElement";
    Lines items{"previous"};
    EXPECT_FALSE(wbfuncs::GetDocumentFields(browser, items));
    EXPECT_EQ(
        items,
        (Lines{
            line("plain", "p1", "INPUT", input, "", ""),
            line("limited", "", "INPUT", input, "", ""), line("odd", "", "INPUT", input, "", ""),
            line("secret", "", "INPUT", input, "", ""), line("check", "", "INPUT", input, "", ""),
            line("pick", "", "INPUT", input, "", ""), line("token", "", "INPUT", input, "", ""),
            line("upload", "", "INPUT", input, "", ""), line("go", "", "INPUT", input, "", ""),
            line("push", "", "INPUT", input, "", ""),
            // Line breaks stay inside their one item. The engine lays out no text of a list's
            // options or of a text area's content: their innerText is empty.
            line("choice", "", "SELECT", "HTMLSelectElement", "",
                 "\n<option value=\"a\">A</option>\n<option value=\"b\">B</option>\n"),
            line("many", "", "SELECT", "HTMLSelectElement", "", "<option>M</option>"),
            line("notes", "", "TEXTAREA", "HTMLTextAreaElement", "", "Текст"),
            line("name", "", "INPUT", input, "", ""),
            line("group", "", "FIELDSET", "HTMLFieldSetElement", "", ""),
            line("after", "", "INPUT", input, "", ""), line("before", "", "INPUT", input, "", ""),
            // The control of the page's making has no name: the listing ends there.
        }));

    load(server.url("/docinfo/no_forms.html"));
    EXPECT_FALSE(wbfuncs::GetDocumentFields(browser, items));
    EXPECT_EQ(items, Lines{});
}

// The tree as text: a node per line, two blanks per level, its images in brackets, and a "+" on
// the expanded ones.
class RecordedTree : public wbfuncs::ObjectTree {
public:
    void Clear() override { nodes.clear(); }
    void BeginUpdate() override { ++updates; }
    void EndUpdate() override { --updates; }
    Node Add(std::optional<Node> parent, const std::string& text, int image,
             int selected) override {
        nodes.push_back({parent, text, image, selected, false});
        return nodes.size() - 1;
    }
    void ExpandAll(Node node) override {
        nodes[node].expanded = true;
        for (Node n = 0; n < nodes.size(); ++n)
            if (nodes[n].parent == node)
                ExpandAll(n);
    }
    Lines lines() const {
        Lines out;
        print(std::nullopt, 0, out);
        return out;
    }

    struct Entry {
        std::optional<Node> parent;
        std::string text;
        int image;
        int selected;
        bool expanded;
    };
    std::vector<Entry> nodes;
    int updates = 0;

private:
    void print(std::optional<Node> parent, int depth, Lines& out) const {
        for (Node n = 0; n < nodes.size(); ++n) {
            const Entry& e = nodes[n];
            if (e.parent != parent)
                continue;
            out.push_back(std::string(static_cast<std::size_t>(2 * depth), ' ') + e.text + " [" +
                          std::to_string(e.image) + "/" + std::to_string(e.selected) + "]" +
                          (e.expanded ? "+" : ""));
            print(n, depth + 1, out);
        }
    }
};

TEST_F(DocumentInfoTest, ObjectTreeOfTheForms) {
    load(server.url("/docinfo/forms.html"));
    RecordedTree tree;
    const Lines expected{
        "Form0: first [3/3]+",
        "  plain = Grüße — Привет 😀 [0/0]+",
        "    text [-1/-1]+",
        "    MaxLen=-1 [-1/-1]+",
        "  limited =  [0/0]+",
        "    text [-1/-1]+",
        "    MaxLen=20 [-1/-1]+",
        "  odd = x [0/0]+",
        "    text [-1/-1]+",
        "    MaxLen=-1 [-1/-1]+",
        "  secret = pw [-1/-1]+",
        "    password [-1/-1]+",
        "  check = c [5/5]+",
        "    checkbox [-1/-1]+",
        "  pick = r [6/6]+",
        "    radio [-1/-1]+",
        "  token = t [4/4]+",
        "    hidden [-1/-1]+",
        "  upload =  [2/2]+",
        "    file [-1/-1]+",
        "  go = Go [1/1]+",
        "    submit [-1/-1]+",
        "  push = Push [-1/-1]+",
        "    button [-1/-1]+",
        "  choice = a [7/7]+",
        "    select-one [-1/-1]+",
        "    A = <a> [-1/-1]+",
        "    B = <b> [-1/-1]+",
        "  many =  [-1/-1]+",
        "    select-multiple [-1/-1]+",
        "  notes = Текст [-1/-1]+",
        "    textarea [-1/-1]+",
        // A control named "name" stands for the form's name.
        "Form1: name [3/3]",
        "  name = n [0/0]",
        "    text [-1/-1]",
        "    MaxLen=-1 [-1/-1]",
        "  Object doesn't support property or method 'Value' [0/0]",
        "  after = z [0/0]",
        "    text [-1/-1]",
        "    MaxLen=-1 [-1/-1]",
        "Form2: third [3/3]",
        "  before = b [0/0]",
        "    text [-1/-1]",
        "    MaxLen=-1 [-1/-1]",
        "  Object doesn't support property or method 'Name' [0/0]",
        "  later = l [0/0]",
        "    text [-1/-1]",
        "    MaxLen=-1 [-1/-1]",
    };
    // Filled twice: the same nodes, once.
    for (int i = 0; i < 2; ++i) {
        wbfuncs::FillObjectTree(tree, browser);
        EXPECT_EQ(tree.lines(), expected);
        EXPECT_EQ(tree.updates, 0);
    }
    load(server.url("/docinfo/no_forms.html"));
    wbfuncs::FillObjectTree(tree, browser);
    EXPECT_EQ(tree.lines(), Lines{});
}

TEST_F(DocumentInfoTest, FormNameReadAsAnObjectValue) {
    EXPECT_TRUE(wbfuncs::IsObjectValue(platform::Json::parse(R"({"$h":3,"$d":"x"})")));
    EXPECT_TRUE(wbfuncs::IsObjectValue(platform::Json::parse(R"({"name":"n"})")));
    for (const char* plain : {R"("text")", "12", "true", "null", R"("")"})
        EXPECT_FALSE(wbfuncs::IsObjectValue(platform::Json::parse(plain))) << plain;
}

// A page's markup can name its elements after the members the collectors read (a form named
// "body" answers document.body, an input named "length" answers form.length): the views still
// show the page as it is, never an empty view that looks like "no links" or "no forms".
TEST_F(DocumentInfoTest, NamesInTheMarkupHideNothing) {
    struct Case {
        const char* what;
        std::string markup;
        Lines fields;           // the start of each line
        std::string first_form; // the first node of the object tree
    } cases[] = {
        {"a form named body",
         "<form name=body><input name=q></form>",
         {"Name :q ;"},
         "Form0: body"},
        {"forms, length and elements",
         "<form name=forms><input name=length><input name=elements></form>",
         {"Name :length ;", "Name :elements ;"},
         "Form0: forms"},
        {"a form named links",
         "<form name=links><input name=item></form>",
         {"Name :item ;"},
         "Form0: links"},
        {"a form named getElementsByTagName",
         "<form name=getElementsByTagName><input name=a></form>",
         {"Name :a ;"},
         "Form0: getElementsByTagName"},
        {"a form named childNodes",
         "<form name=childNodes><input name=c></form>",
         {"Name :c ;"},
         "Form0: childNodes"},
        {"images and URL", "<img name=images src=/pixel.png><img name=URL src=/pixel.png>", {}, ""},
    };
    for (const Case& c : cases) {
        server.route("/named.html", [&c](const Request&) {
            return Response{.body = "<!DOCTYPE html><body><a href=\"/real\">real</a>" + c.markup};
        });
        load(server.url("/named.html"));
        Lines links;
        wbfuncs::GetDocumentLinks(b(), links);
        EXPECT_EQ(links, Lines{server.url("/real")}) << c.what;
        Lines fields;
        wbfuncs::GetDocumentFields(b(), fields);
        ASSERT_EQ(fields.size(), c.fields.size()) << c.what;
        for (std::size_t i = 0; i < fields.size(); ++i)
            EXPECT_TRUE(fields[i].starts_with(c.fields[i])) << c.what << ": " << fields[i];
        RecordedTree tree;
        wbfuncs::FillObjectTree(tree, b());
        Lines nodes = tree.lines();
        if (c.first_form.empty())
            EXPECT_EQ(nodes, Lines{}) << c.what;
        else
            EXPECT_TRUE(!nodes.empty() && nodes[0].starts_with(c.first_form + " "))
                << c.what << ": " << (nodes.empty() ? "no nodes" : nodes[0]);
        EXPECT_NE(wbfuncs::GetDocumentSource(browser->Document()).find("real</a>"),
                  std::string::npos)
            << c.what;
        EXPECT_EQ(document().URL(), server.url("/named.html")) << c.what;
    }
    Lines images;
    wbfuncs::GetDocumentImages(b(), images, {});
    EXPECT_EQ(images, (Lines{"--url  :" + server.url("/pixel.png"),
                             "--local:", "--url  :" + server.url("/pixel.png"), "--local:"}));
}

// A frame whose markup names an image "URL" is still listed at its own address.
TEST_F(DocumentInfoTest, FrameAddressIsNotTheFramesMarkup) {
    server.route("/named_frame.html", [](const Request&) {
        return Response{.body = "<!DOCTYPE html><body><img name=URL src=/pixel.png>"
                                "<form name=body></form><a href=/in-frame>f</a>"};
    });
    server.route("/holder.html", [](const Request&) {
        return Response{.body = "<!DOCTYPE html><body><iframe src=/named_frame.html></iframe>"};
    });
    load_with_frames(server.url("/holder.html"), 1);
    EXPECT_EQ(list_frames(), Lines{server.url("/named_frame.html")});
    Lines links;
    wbfuncs::GetDocumentLinks(b(), links);
    EXPECT_EQ(links, Lines{server.url("/in-frame")});
}

// Documents whose pages may run no scripts: frames sandboxed without allow-scripts (ours cannot
// run there either) are listed in Frames, and Links says in their place that they were not read;
// a top document served with "Content-Security-Policy: sandbox" is read like any other.
TEST_F(DocumentInfoTest, DocumentsThatMayRunNoScriptsAreNotDroppedSilently) {
    server.route("/sandboxes.html", [this](const Request&) {
        return Response{.body = "<!DOCTYPE html><body><a href=/own>own</a>"
                                "<iframe name=s1 sandbox src=/leaf.html?s1></iframe>"
                                "<iframe name=open src=/leaf.html?open></iframe>"
                                "<iframe name=s2 sandbox=allow-same-origin src=" +
                                other.url("/leaf.html?s2") +
                                "></iframe>"
                                "<iframe name=scripts sandbox=allow-scripts src=/leaf.html?scripts>"
                                "</iframe>"};
    });
    load(server.url("/sandboxes.html"));
    ASSERT_TRUE(run_until([&] {
        return server.request_count("/leaf.html") == 3 && other.request_count("/leaf.html") == 1;
    }));
    ASSERT_TRUE(wait_complete());
    const std::string s1 = server.url("/leaf.html?s1");
    const std::string s2 = other.url("/leaf.html?s2");
    EXPECT_EQ(list_frames(),
              (Lines{s1, server.url("/leaf.html?open"), s2, server.url("/leaf.html?scripts")}));
    Lines links;
    wbfuncs::GetDocumentLinks(b(), links);
    const std::string why =
        "The frame is sandboxed: its page may run no scripts, so its document cannot be read";
    EXPECT_EQ(links,
              (Lines{server.url("/own"), "[" + why + ": " + s1 + "]", server.url("/leaf-open"),
                     "[" + why + ": " + s2 + "]", server.url("/leaf-scripts")}));

    server.route("/csp.html", [](const Request&) {
        return Response{.body = "<!DOCTYPE html><title>Walled</title><body><a href=/walled>w</a>"
                                "<form name=f><input name=q value=v></form>"
                                "<iframe src=/leaf.html?inside></iframe>",
                        .headers = {{"Content-Security-Policy", "sandbox"}}};
    });
    load(server.url("/csp.html"));
    ASSERT_TRUE(wait_complete());
    links.clear();
    wbfuncs::GetDocumentLinks(b(), links);
    EXPECT_EQ(links, (Lines{server.url("/walled"),
                            "[" + why + ": " + server.url("/leaf.html?inside") + "]"}));
    Lines fields;
    wbfuncs::GetDocumentFields(b(), fields);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_TRUE(fields[0].starts_with("Name :q ;")) << fields[0];
    EXPECT_NE(wbfuncs::GetDocumentSource(browser->Document()).find("walled"), std::string::npos);
    EXPECT_EQ(document().URL(), server.url("/csp.html"));
}

// An XHTML frame is an HTML document for every view, and the frames it holds are listed.
TEST_F(DocumentInfoTest, XhtmlFrameIsAnHtmlDocumentWithItsFrames) {
    server.route("/page.xhtml", [](const Request&) {
        return Response{.content_type = "application/xhtml+xml",
                        .body =
                            "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\">"
                            "<body><a href=\"/in-xhtml\">x</a>"
                            "<iframe src=\"/leaf.html?child\"></iframe></body></html>"};
    });
    server.route("/holds_xhtml.html", [](const Request&) {
        return Response{.body = "<!DOCTYPE html><body><iframe src=/page.xhtml></iframe>"};
    });
    load_with_frames(server.url("/holds_xhtml.html"), 2);
    EXPECT_EQ(list_frames(), (Lines{server.url("/page.xhtml"), server.url("/leaf.html?child")}));
    Lines links;
    wbfuncs::GetDocumentLinks(b(), links);
    EXPECT_EQ(links, (Lines{server.url("/in-xhtml"), server.url("/leaf-child")}));
}

TEST_F(DocumentInfoTest, CollectorsWithoutABrowserOrDocumentLeaveNothing) {
    Lines items{"previous"};
    wbfuncs::GetDocumentLinks(nullptr, items);
    EXPECT_EQ(items, Lines{});
    items = {"previous"};
    EXPECT_FALSE(wbfuncs::GetDocumentFields(nullptr, items));
    EXPECT_EQ(items, Lines{});
    items = {"previous"};
    wbfuncs::GetDocumentImages(nullptr, items, {});
    EXPECT_EQ(items, Lines{});
    items = {"previous"};
    wbfuncs::GetDocumentPlainText(nullptr, items);
    EXPECT_EQ(items, Lines{"previous"});
    RecordedTree tree;
    tree.Add(std::nullopt, "old", 0, 0);
    wbfuncs::FillObjectTree(tree, nullptr);
    EXPECT_EQ(tree.lines(), Lines{});
    EXPECT_EQ(tree.updates, 0);
}

} // namespace
} // namespace testing_support
