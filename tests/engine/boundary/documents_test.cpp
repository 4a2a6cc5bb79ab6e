// The document model across frames and documents: the tree of a page's documents, of every
// origin, read in one call; objects that outlive their document; objects the program lets go;
// the scratch document no page sees.

#include "support/browser_fixture.h"
#include "support/page_script.h"
#include "support/two_origin_site.h"

#include "base/errors.h"
#include "engine/frame_document.h"
#include "engine/scratch_document.h"
#include "engine/web_view.h"

#include <glibmm/main.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {
namespace {

using namespace std::chrono_literals;
using platform::FrameDocument;
using platform::Json;

// A page whose frames come from two origins, nested both ways.
class FramesTest : public BrowserTest {
protected:
    FramesTest() : other(ZELVANE_FIXTURES_DIR) { serve_two_origin_site(server, other); }

    // Every document of the tree as "name url", depth first.
    static void flatten(const FrameDocument& d, std::vector<std::string>& out) {
        out.push_back(d.name() + " " + d.URL());
        for (const FrameDocument& f : d.frames())
            flatten(f, out);
    }

    TestServer other;
};

TEST_F(FramesTest, TreeHoldsEveryFrameOfEveryOriginInFramesOrder) {
    load_with_frames(server.url("/top.html"), 5);
    FrameDocument top = document().frame_tree("links");
    std::vector<std::string> seen;
    flatten(top, seen);
    EXPECT_EQ(seen, (std::vector<std::string>{
                        " " + server.url("/top.html"),
                        "a1 " + server.url("/leaf.html?a1"),
                        "b1 " + other.url("/nest.html"),
                        "deep " + server.url("/leaf.html?deep"),
                        "b2 " + other.url("/leaf.html?b2"),
                        "a2 " + server.url("/leaf.html?a2"),
                    }));
    // The collector ran in each document, cross-origin ones included.
    const FrameDocument& b1 = top.frames()[1];
    EXPECT_EQ(b1.answer()["items"].as_array()[0].as_string(), other.url("/nested"));
    EXPECT_EQ(b1.frames()[0].answer()["items"].as_array()[0].as_string(), server.url("/leaf-deep"));
}

// The order is the frames collection's, not the order in which frames appeared.
TEST_F(FramesTest, FramesAddedLaterTakeTheirPlaceInTheFramesOrder) {
    server.route("/late.html", [this](const Request&) {
        return Response{.body = "<!DOCTYPE html><body><iframe name=\"last\" src=\"" +
                                other.url("/leaf.html?last") + "\"></iframe>"};
    });
    load_with_frames(server.url("/late.html"), 1);
    page_eval(platform::web_view_of(*browser),
              "const f = document.createElement('iframe'); f.name = 'first'; "
              "document.body.prepend(f); 1");
    FrameDocument top = document().frame_tree();
    ASSERT_EQ(top.frames().size(), 2u);
    // The engine numbers frames as they are attached: the later one comes second.
    EXPECT_EQ(top.frames()[0].name(), "last");
    EXPECT_EQ(top.frames()[1].name(), "first");
    EXPECT_EQ(top.frames()[1].URL(), "about:blank");
}

TEST_F(FramesTest, FrameDocumentOfAnotherKindIsNotHtml) {
    other.route("/data.xml", [](const Request&) {
        return Response{.content_type = "application/xml", .body = "<?xml version=\"1.0\"?><a/>"};
    });
    server.route("/mixed.html", [this](const Request&) {
        return Response{.body = "<!DOCTYPE html><body><iframe src=\"" + other.url("/data.xml") +
                                "\"></iframe><iframe src=\"" + other.url("/leaf.html?x") +
                                "\"></iframe>"};
    });
    load_with_frames(server.url("/mixed.html"), 2);
    FrameDocument top = document().frame_tree();
    ASSERT_EQ(top.frames().size(), 2u);
    EXPECT_FALSE(top.frames()[0].is_html());
    EXPECT_TRUE(top.frames()[1].is_html());
}

// A frame's document object reaches that document only: once the frame shows another one, or is
// gone, it fails instead of reading the next.
TEST_F(FramesTest, FrameDocumentKeptAcrossTheFramesNavigationFails) {
    load_with_frames(server.url("/top.html"), 5);
    FrameDocument top = document().frame_tree();
    const FrameDocument b1 = top.frames()[1];
    EXPECT_EQ(b1.call("links")["items"].as_array().size(), 1u);

    page_eval(platform::web_view_of(*browser), "document.querySelector('iframe[name=b1]').src = '" +
                                                   other.url("/leaf.html?new") + "'; 1");
    ASSERT_TRUE(run_until([&] { return document().frame_tree().frames()[1].URL() != b1.URL(); }));
    try {
        b1.call("links");
        FAIL() << "a frame document of the document before answered";
    } catch (const platform::ScriptError& e) {
        EXPECT_STREQ(e.what(), "The object is no longer part of the page");
    }
    page_eval(platform::web_view_of(*browser), "document.querySelector('iframe').remove(); 1");
    const FrameDocument a1 = top.frames()[0];
    EXPECT_THROW(a1.call("links"), platform::ScriptError);
    EXPECT_EQ(document().frame_tree().frames().size(), 2u);
}

// A walk of the frames answers for every frame at once: an operation that answers later (with a
// promise) is refused there with its name, in the walk and in one frame, never answered as {}.
// The top document's own call still waits for it.
TEST_F(FramesTest, OperationThatAnswersLaterIsRefusedInFrames) {
    load_with_frames(server.url("/top.html"), 5);
    FrameDocument top = document().frame_tree("whenComplete");
    std::function<void(const FrameDocument&)> check = [&](const FrameDocument& d) {
        try {
            const Json& answer = d.answer();
            ADD_FAILURE() << d.URL() << " answered " << answer.dump();
        } catch (const platform::ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find("whenComplete"), std::string::npos) << e.what();
        }
        for (const FrameDocument& f : d.frames())
            check(f);
    };
    check(top);
    EXPECT_THROW(top.frames()[1].call("whenComplete"), platform::ScriptError);
    EXPECT_NO_THROW(document().wait_until_complete(5s));
}

class ObjectsTest : public BrowserTest {
protected:
    std::string held() { return document().collect("held").dump(); }
};

// An object kept from a document that was replaced never reaches an object of the next one, also
// when its call reaches the next document's page.
TEST_F(ObjectsTest, ObjectOfAReplacedDocumentFails) {
    load(server.url("/page_a.html"));
    platform::HTMLElement body = *document().body();
    const Json old_reference = body.reference();
    load(server.url("/page_b.html"));
    // The next document hands out objects of its own, under the same numbers.
    platform::HTMLElement next_body = *document().body();
    EXPECT_EQ(next_body.tagName(), "BODY");
    try {
        body.tagName();
        FAIL() << "an object of the document before answered";
    } catch (const platform::ScriptError& e) {
        EXPECT_STREQ(e.what(), "The object is no longer part of the page");
    }
    // The same object, sent as if it were of the document shown now: the page refuses it.
    platform::DomObject forged(browser->channel(), old_reference, browser->channel()->document());
    try {
        forged.text("tagName");
        FAIL() << "the page answered for an object of another document";
    } catch (const platform::ScriptError& e) {
        EXPECT_STREQ(e.what(), "The object is no longer part of the page");
    }
}

// Asked once a second for the element under the mouse, the page must not keep every element it
// ever handed out.
TEST_F(ObjectsTest, ObjectsTheProgramLetsGoLeaveThePage) {
    load(server.url("/page_a.html"));
    platform::HTMLDocument doc = document();
    for (int i = 0; i < 200; ++i) {
        platform::DomObject element(browser->channel(),
                                    doc.invoke("elementFromPoint", {Json(5 + i % 50), Json(5)}),
                                    doc.channel()->document());
        element.text("tagName");
        // A member holding an object that nobody takes.
        doc.get("body");
    }
    // The last ones go with this call.
    EXPECT_EQ(held(), "0");
    std::optional<platform::HTMLElement> copy;
    {
        platform::HTMLElement kept = *doc.body();
        copy = kept;
        EXPECT_EQ(held(), "1");
    }
    // A copy keeps the object after the first one went.
    EXPECT_EQ(copy->tagName(), "BODY");
    EXPECT_EQ(held(), "1");
}

class ScratchTest : public BrowserTest {
protected:
    // A copy of a page that never completes: it waits for a style sheet that never comes.
    platform::HTMLDocument copy_that_never_completes() {
        server.route("/never.css", [](const Request&) {
            return Response{.content_type = "text/css", .delay = 60s};
        });
        load(server.url("/page_a.html"));
        scratch.emplace(*browser, 10s);
        platform::HTMLDocument copy = scratch->document();
        copy.write("<link rel=stylesheet href=\"" + server.url("/never.css") + "\">x");
        copy.close();
        return copy;
    }

    std::optional<platform::ScratchDocument> scratch;
};

TEST_F(ScratchTest, WrittenScriptsDoNotRunAndTheDocumentIsLaidOut) {
    load(server.url("/page_a.html"));
    platform::ScratchDocument scratch(*browser, 10s);
    platform::HTMLDocument copy = scratch.document();
    copy.write("<body><p>one</p><p style=\"display:none\">hidden</p>two"
               "<script>document.write('ran')</script><img src=\"" +
               server.url("/pixel.png") + "\"></body>");
    copy.close();
    copy.wait_until_complete(10s);
    EXPECT_EQ(copy.body()->text("innerText"), "one\n\ntwo");
    EXPECT_EQ(server.request_count("/pixel.png"), 0);
}

TEST_F(ScratchTest, WaitEndsAtItsBound) {
    platform::HTMLDocument copy = copy_that_never_completes();
    auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(copy.wait_until_complete(300ms), platform::PageDidNotAnswer);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST_F(ScratchTest, WaitEndsWhenItsBrowserCloses) {
    platform::HTMLDocument copy = copy_that_never_completes();
    Glib::signal_timeout().connect_once([this] { browser->Close(); }, 200);
    EXPECT_THROW(copy.wait_until_complete(10s), platform::BrowserGone);
}

} // namespace
} // namespace testing_support
