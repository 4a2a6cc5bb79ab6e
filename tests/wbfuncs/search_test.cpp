// Search and highlight over real pages: what the marks wrap, when nothing is searched, and the
// marks' removal giving back the page's own nodes.

#include "support/browser_fixture.h"
#include "support/hang_bound.h"
#include "support/page_script.h"

#include "base/errors.h"
#include "base/json.h"
#include "engine/web_view.h"
#include "wbfuncs/search.h"

#include <glibmm/main.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {
namespace {

using namespace std::chrono_literals;

const std::string kMark = wbfuncs::kSearchMarkTag;

class SearchTest : public BrowserTest {
protected:
    // Loads a page of the given body.
    void load_body(const std::string& body) {
        server.route("/page.html", [body](const Request&) {
            return Response{.body = "<!DOCTYPE html><meta charset=utf-8><body>" + body};
        });
        load(server.url("/page.html"));
    }
    std::string eval(const std::string& script) {
        return page_eval(platform::web_view_of(*browser), script);
    }
    // A script's value that is text.
    std::string text(const std::string& script) {
        return platform::Json::parse(eval(script)).as_string();
    }
    std::string body_markup() { return text("document.body.innerHTML"); }
    // How many marks of ours the page holds.
    int marks() { return std::stoi(eval("document.querySelectorAll('span[style]').length")); }
    // A page of that many paragraphs, each holding "needle" twice, made by the page itself.
    void load_needles(int paragraphs) {
        load_body("<script>const f = document.createDocumentFragment();"
                  "for (let i = 0; i < " +
                  std::to_string(paragraphs) +
                  "; i++) { const p = document.createElement('p');"
                  " p.textContent = 'needle ' + i + ' needle'; f.appendChild(p); }"
                  "document.body.appendChild(f);</script>");
    }
};

// Every match is marked, whatever its case, also across inline elements; text that is not
// rendered is not searched; a second search marks the marks once more.
TEST_F(SearchTest, MarksEveryOccurrenceOfTheRenderedText) {
    struct Case {
        const char* what;
        std::string body;
        std::vector<std::string> searches;
        long count; // of the last search
        std::string marked;
    } cases[] = {
        {"different case",
         "<p>Foo bar FOO foo</p>",
         {"fOo"},
         3,
         "<p>" + kMark + "Foo</span> bar " + kMark + "FOO</span> " + kMark + "foo</span></p>"},
        {"across an inline element",
         "<p>fo<b>o b</b>ar and x<i>ab</i>c</p>",
         {"foo"},
         1,
         "<p>" + kMark + "fo<b>o</b></span><b> b</b>ar and x<i>ab</i>c</p>"},
        {"around a whole inline element",
         "<p>x<i>ab</i>c</p>",
         {"XABC"},
         1,
         "<p>" + kMark + "x<i>ab</i>c</span></p>"},
        {"starting inside an element",
         "<p><b>xab</b>cd</p>",
         {"abc"},
         1,
         "<p><b>x</b>" + kMark + "<b>ab</b>c</span>d</p>"},
        {"none", "<p>abc</p>", {"zzz"}, 0, "<p>abc</p>"},
        {"white space as rendered",
         "<p>one\n   two</p><p>three</p>",
         {"one two"},
         1,
         "<p>" + kMark + "one\n   two</span></p><p>three</p>"},
        {"not across blocks",
         "<p>one two</p><p>three</p>",
         {"two three"},
         0,
         "<p>one two</p><p>three</p>"},
        {"hidden text",
         "<p>see</p><div style=\"display:none\">see</div><script>/*see*/</script>",
         {"see"},
         1,
         "<p>" + kMark +
             "see</span></p><div style=\"display:none\">see</div><script>/*see*/"
             "</script>"},
        {"second search",
         "<p>a foo</p>",
         {"foo", "foo"},
         1,
         "<p>a " + kMark + kMark + "foo</span></span></p>"},
        {"beyond ASCII",
         "<p>Grüße GRÜSSE grüße</p>",
         {"GRÜßE"},
         2,
         "<p>" + kMark + "Grüße</span> GRÜSSE " + kMark + "grüße</span></p>"},
    };
    for (const Case& c : cases) {
        load_body(c.body);
        std::optional<long> count;
        for (const std::string& text : c.searches)
            count = wbfuncs::SearchAndHighlight(browser, text);
        EXPECT_EQ(count, c.count) << c.what;
        EXPECT_EQ(body_markup(), c.marked) << c.what;
    }
}

// The opening tag is the 61 characters users of the marks rely on.
TEST_F(SearchTest, MarkTagIsExact) {
    EXPECT_EQ(kMark.size(), 61U);
    load_body("<p>x y</p>");
    ASSERT_EQ(wbfuncs::SearchAndHighlight(browser, "y"), 1);
    EXPECT_EQ(text("document.querySelector('span').outerHTML"), kMark + "y</span>");
}

// The view ends on the last occurrence marked.
TEST_F(SearchTest, ViewShowsTheLastOccurrence) {
    load_body("<p>needle</p><div style=\"height:3000px\"></div><p id=last>needle</p>"
              "<div style=\"height:3000px\"></div>");
    ASSERT_EQ(wbfuncs::SearchAndHighlight(browser, "needle"), 2);
    EXPECT_EQ(eval("Math.round(document.getElementById('last').firstChild"
                   ".getBoundingClientRect().top)"),
              "0");
}

// Nothing is searched for an empty text, without a body or while the page loads; a frameset
// or a document that is not HTML raise the error.
TEST_F(SearchTest, WhenNothingIsSearched) {
    load_body("<p>abc</p>");
    EXPECT_EQ(wbfuncs::SearchAndHighlight(browser, ""), std::nullopt);
    EXPECT_EQ(wbfuncs::SearchAndHighlight(nullptr, "abc"), std::nullopt);
    EXPECT_EQ(body_markup(), "<p>abc</p>");

    eval("document.body.remove(), true");
    EXPECT_EQ(wbfuncs::SearchAndHighlight(browser, "abc"), std::nullopt);

    server.route("/frameset.html", [](const Request&) {
        return Response{.body = "<!DOCTYPE html><html><frameset cols=\"50%,50%\">"
                                "<frame src=\"/page_b.html\"><frame></frameset></html>"};
    });
    load(server.url("/frameset.html"));
    try {
        wbfuncs::SearchAndHighlight(browser, "page");
        ADD_FAILURE() << "a frameset page was searched";
    } catch (const platform::InterfaceNotSupported& e) {
        // Why, and what to do instead.
        EXPECT_TRUE(std::string(e.what()).starts_with(
            "Interface not supported: the page is made of frames and has no text of its own to "
            "search. Open the frame you want in a tab of its own"))
            << e.what();
    }
    load(server.url("/data.xml"));
    EXPECT_THROW(wbfuncs::SearchAndHighlight(browser, "a"), platform::InterfaceNotSupported);

    // The page's text is there while an image still loads.
    server.route("/slow.png", [](const Request&) {
        return Response{.content_type = "image/png", .body = "", .delay = 2s};
    });
    server.route("/loading.html", [](const Request&) {
        return Response{.body = "<!DOCTYPE html><body><p>abc</p><img src=\"/slow.png\">"};
    });
    browser->Navigate(server.url("/loading.html"));
    ASSERT_TRUE(run_until([&] { return server.request_count("/slow.png") > 0; }));
    ASSERT_TRUE(browser->Busy());
    EXPECT_EQ(wbfuncs::SearchAndHighlight(browser, "abc"), std::nullopt);
    EXPECT_EQ(body_markup(), "<p>abc</p><img src=\"/slow.png\">");
    ASSERT_TRUE(wait_complete());
    EXPECT_EQ(wbfuncs::SearchAndHighlight(browser, "abc"), 1);
}

// Removing the marks gives the page back its own text nodes and elements, as they were before
// the first search, also after searches that split elements and marked marks.
TEST_F(SearchTest, RemovingTheMarksRestoresThePage) {
    const std::string body =
        "<p id=p>Foo <b id=b class=c>oof f</b>oo <i>x</i>foo</p><p>two foo</p>";
    load_body(body);
    // The page keeps its nodes, as a page's scripts do.
    const std::string shape =
        "(() => { const out = []; const walk = (n) => { out.push(n.nodeType + ':' + "
        "(n.nodeType === 3 ? n.data : n.nodeName)); for (const c of n.childNodes) walk(c); }; "
        "walk(document.body); return out.join('|'); })()";
    const std::string before = eval(shape);
    eval("window.kept = Array.from(document.querySelectorAll('#p, #p *')).concat("
         "Array.from(document.querySelectorAll('p')).flatMap(p => Array.from(p.childNodes))), "
         "window.texts = window.kept.map(n => n.textContent), true");
    ASSERT_EQ(wbfuncs::SearchAndHighlight(browser, "foo"), 4);
    ASSERT_EQ(wbfuncs::SearchAndHighlight(browser, "oo"), 5);
    ASSERT_EQ(wbfuncs::SearchAndHighlight(browser, "f f"), 1);
    EXPECT_NE(eval(shape), before);
    EXPECT_EQ(wbfuncs::RemoveSearchMarks(browser), 10);
    EXPECT_EQ(eval(shape), before);
    EXPECT_EQ(body_markup(), "<p id=\"p\">Foo <b id=\"b\" class=\"c\">oof f</b>oo <i>x</i>foo</p>"
                             "<p>two foo</p>");
    EXPECT_EQ(eval("window.kept.every((n, i) => n.isConnected && n.textContent === "
                   "window.texts[i])"),
              "true");
    // Nothing left to remove; a page without marks is left alone.
    EXPECT_EQ(wbfuncs::RemoveSearchMarks(browser), 0);
    EXPECT_EQ(eval(shape), before);
}

// Many matches in one text node are all marked, counted, and taken away again into the one text
// node the page had.
TEST_F(SearchTest, ManyMatchesInOneTextNode) {
    load_body("<p id=p></p><script>document.getElementById('p').textContent = "
              "'ab '.repeat(20000);</script>");
    eval("window.kept = document.getElementById('p').firstChild, true");
    EXPECT_EQ(wbfuncs::SearchAndHighlight(browser, "AB"), 20000);
    EXPECT_EQ(marks(), 20000);
    EXPECT_EQ(wbfuncs::RemoveSearchMarks(browser), 20000);
    EXPECT_EQ(eval("document.getElementById('p').childNodes.length === 1 && "
                   "document.getElementById('p').firstChild === window.kept && "
                   "window.kept.data === 'ab '.repeat(20000)"),
              "true");
}

// Taking the marks away while a search is under way ends the search: it says no count, leaves
// no mark and marks nothing more afterwards.
TEST_F(SearchTest, RemovingTheMarksEndsASearchUnderWay) {
    load_needles(30000);
    const std::string before = body_markup();
    long removed = -1;
    // Once the page says that it is at work on the search.
    sigc::connection watch = Glib::signal_timeout().connect(
        [&] {
            if (!browser->channel()->working_within(1s))
                return true;
            removed = wbfuncs::RemoveSearchMarks(browser);
            return false;
        },
        5);
    EXPECT_EQ(wbfuncs::SearchAndHighlight(browser, "needle"), std::nullopt);
    ASSERT_TRUE(run_until([&] { return removed >= 0; }));
    watch.disconnect();
    EXPECT_LT(removed, 60000);
    EXPECT_EQ(marks(), 0);
    run_for(300ms); // time for more marks, which must not come
    EXPECT_EQ(marks(), 0);
    EXPECT_EQ(body_markup(), before);
}

// A page that holds its thread longer than the hang bound while a search runs is told as not
// answering, and the search marks nothing more once that was said, also when the page's hold
// delayed the search's start.
TEST_F(SearchTest, ASearchToldFailedDoesNoMoreWork) {
    HangBound bound(300ms);
    load_needles(20000);
    page_start(platform::web_view_of(*browser),
               "window.spin = setInterval(() => { const t = Date.now(); "
               "while (Date.now() - t < 700); }, 20)");
    EXPECT_THROW(wbfuncs::SearchAndHighlight(browser, "needle"), platform::PageDidNotAnswer);
    run_for(300ms);
    const int after = marks();
    run_for(1500ms); // time for more marks, which must not come
    EXPECT_EQ(marks(), after);
    page_start(platform::web_view_of(*browser), "clearInterval(window.spin)");
    EXPECT_LT(after, 40000);
}

} // namespace
} // namespace testing_support
