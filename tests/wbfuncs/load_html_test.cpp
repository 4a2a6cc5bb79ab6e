// HTML text made the new document of a browser: its line ends, its characters, its address.

#include "support/browser_fixture.h"
#include "support/page_script.h"

#include "engine/web_view.h"
#include "wbfuncs/load_html.h"

#include <string>

namespace testing_support {
namespace {

TEST(LineEnds, EveryLineEndsWithCrLf) {
    struct Case {
        const char* text;
        const char* lines;
    } cases[] = {
        {"", ""},
        {"one", "one\r\n"},
        {"one\ntwo", "one\r\ntwo\r\n"},
        {"one\rtwo", "one\r\ntwo\r\n"},
        {"one\r\ntwo\r\n", "one\r\ntwo\r\n"},
        {"one\n", "one\r\n"},
        {"\n", "\r\n"},
        {"one\n\ntwo", "one\r\n\r\ntwo\r\n"},
        {"one\n\rtwo", "one\r\n\r\ntwo\r\n"},
        {"one\r\r\ntwo", "one\r\n\r\ntwo\r\n"},
        {"Привет\n世界", "Привет\r\n世界\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wbfuncs::WithCrLfLineEnds(c.text), c.lines) << c.text;
}

class LoadHtmlTest : public BrowserTest {
protected:
    std::string page(const std::string& script) {
        return page_eval(platform::web_view_of(*browser), script);
    }
};

// The text becomes the document at about:blank, with its characters and its lines, in place of
// the page: one step back returns to that page.
TEST_F(LoadHtmlTest, TextBecomesTheDocumentAtAboutBlank) {
    struct Case {
        const char* what;
        std::string html;
        std::string title;
        std::string pre; // the text of the first <pre>
    } cases[] = {
        {"lines ended by LF", "<title>LF</title><pre>one\ntwo\nthree", "LF", "one\ntwo\nthree\n"},
        {"lines ended by CR", "<title>CR</title><pre>one\rtwo", "CR", "one\ntwo\n"},
        {"other scripts", "<title>Ελληνικά — 日本語</title>\r\n<pre>Привет, мир</pre>\r\n",
         "Ελληνικά — 日本語", "Привет, мир"},
    };
    for (const Case& c : cases) {
        load(server.url("/page_a.html"));
        wbfuncs::LoadHTMLIntoBrowser(browser, c.html);
        ASSERT_TRUE(run_until([&] { return page("document.title") == "\"" + c.title + "\""; }))
            << c.what << ": " << page("document.title");
        EXPECT_EQ(
            page("document.querySelector('pre').textContent === " + platform::Json(c.pre).dump()),
            "true")
            << c.what << ": " << page("document.querySelector('pre').textContent");
        EXPECT_EQ(page("document.URL"), "\"about:blank\"") << c.what;
        EXPECT_EQ(browser->LocationURL(), "about:blank") << c.what;
        EXPECT_TRUE(wait_complete());
        browser->GoBack();
        ASSERT_TRUE(run_until([&] { return browser->LocationURL() == server.url("/page_a.html"); }))
            << c.what << ": " << browser->LocationURL();
        EXPECT_TRUE(wait_complete());
    }
    wbfuncs::LoadHTMLIntoBrowser(nullptr, "<p>nowhere</p>");
}

} // namespace
} // namespace testing_support
