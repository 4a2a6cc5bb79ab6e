// The command table that ExecWB and the documents' command targets dispatch through: a command
// runs once something registered it, on the browser it was sent to, and only while that browser
// holds a document. The control's own commands: text size, and the charset refresh.

#include "support/browser_fixture.h"
#include "support/page_script.h"

#include "base/errors.h"
#include "engine/command_table.h"
#include "engine/command_target.h"
#include "engine/web_view.h"

#include <functional>
#include <string>

namespace testing_support {
namespace {

using platform::Json;

// A command number that none of the program's commands uses.
constexpr unsigned kOwnCommand = 90;

const platform::WebBrowser* ran_on = nullptr;

// Answers its input, and notes the browser it ran on.
platform::HRESULT echo(const platform::WebBrowser& browser, WebKitWebView*, unsigned,
                       const Json& input, Json& output) {
    ran_on = &browser;
    output = input;
    return platform::S_OK;
}

std::string error_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const platform::Error& e) {
        return e.what();
    }
    return "no error";
}

TEST_F(BrowserTest, ACommandRunsOnceRegisteredAndOnlyOnABrowserWithADocument) {
    constexpr int id = static_cast<int>(kOwnCommand);
    const int both = platform::OLECMDF_SUPPORTED | platform::OLECMDF_ENABLED;
    load(server.url("/hello.html"));
    auto empty = platform::WebBrowser::create(); // never navigated: no document

    // Nothing registered: as any command the control does not know.
    EXPECT_EQ(browser->QueryStatusWB(id), 0);
    EXPECT_EQ(error_of([&] { browser->ExecWB(id, 0); }), "This command is not supported");

    const platform::CommandEntry own[] = {{nullptr, kOwnCommand, echo}};
    platform::register_commands(own);
    EXPECT_EQ(browser->QueryStatusWB(id), both);
    EXPECT_EQ(browser->ExecWB(id, 0, Json("sent")).dump(), "\"sent\"");
    EXPECT_EQ(ran_on, browser.get());

    ran_on = nullptr;
    EXPECT_EQ(empty->QueryStatusWB(id), platform::OLECMDF_SUPPORTED);
    EXPECT_EQ(error_of([&] { empty->ExecWB(id, 0); }), "This command is not available now");
    EXPECT_EQ(ran_on, nullptr);

    // The document's command target reaches the same table; the groups stay apart.
    auto target = *browser->Document()->query_command_target();
    Json output;
    EXPECT_EQ(target.Exec(nullptr, kOwnCommand, 0, Json(1), output), platform::S_OK);
    EXPECT_EQ(output.dump(), "1");
    platform::OLECMD command{kOwnCommand, 0};
    EXPECT_EQ(target.QueryStatus(&platform::CGID_WebBrowser, command), platform::S_OK);
    EXPECT_EQ(command.cmdf, 0u);
    EXPECT_EQ(target.Exec(&platform::CGID_WebBrowser, kOwnCommand, 0, Json(), output),
              platform::OLECMDERR_E_NOTSUPPORTED);
    empty->Close();
}

// The dialogs' commands are theirs to register: without them the control offers none.
TEST_F(BrowserTest, WithoutTheDialogsTheirCommandsAreNotSupported) {
    load(server.url("/hello.html"));
    for (int id :
         {platform::OLECMDID_SAVEAS, platform::OLECMDID_PRINT, platform::OLECMDID_PRINTPREVIEW,
          platform::OLECMDID_PAGESETUP, platform::OLECMDID_PROPERTIES}) {
        EXPECT_EQ(browser->QueryStatusWB(id), 0) << id;
        EXPECT_EQ(error_of([&] { browser->ExecWB(id, 0); }), "This command is not supported") << id;
    }
    auto target = *browser->Document()->query_command_target();
    Json output;
    for (unsigned id :
         {platform::HTMLID_FIND, platform::HTMLID_VIEWSOURCE, platform::HTMLID_OPTIONS})
        EXPECT_EQ(target.Exec(&platform::CGID_WebBrowser, id, 0, Json(), output),
                  platform::OLECMDERR_E_NOTSUPPORTED)
            << id;
    EXPECT_EQ(browser->QueryStatusWB(platform::OLECMDID_COPY),
              platform::OLECMDF_SUPPORTED | platform::OLECMDF_ENABLED)
        << "the control's own";
}

TEST_F(BrowserTest, TextSizeLevelsGrowTheTextAndAreReadBack) {
    load(server.url("/hello.html"));
    auto target = *browser->Document()->query_command_target();
    auto read_level = [&]() -> Json {
        Json output;
        platform::HRESULT result =
            target.Exec(nullptr, platform::OLECMDID_ZOOM, platform::OLECMDEXECOPT_DONTPROMPTUSER,
                        Json(0), output);
        return result == platform::S_OK ? output : Json("failed");
    };
    WebKitWebView* view = platform::web_view_of(*browser);
    auto text_height = [&] {
        return page_eval(view, "document.querySelector('p').getBoundingClientRect().height");
    };
    EXPECT_EQ(read_level().dump(), "2") << "a new view shows medium text";
    const std::string width = page_eval(view, "innerWidth");
    const std::string medium = text_height();

    for (int level : {0, 1, 3, 4, 2}) {
        EXPECT_EQ(
            browser->ExecWB(platform::OLECMDID_ZOOM, platform::OLECMDEXECOPT_DODEFAULT, Json(level))
                .dump(),
            std::to_string(level));
        EXPECT_EQ(read_level().dump(), std::to_string(level));
    }
    browser->ExecWB(platform::OLECMDID_ZOOM, platform::OLECMDEXECOPT_DODEFAULT, Json(4));
    EXPECT_GT(std::stod(text_height()), std::stod(medium)) << "largest text is taller";
    EXPECT_EQ(page_eval(view, "innerWidth"), width) << "only the text grows, not the page";
    EXPECT_THROW(
        browser->ExecWB(platform::OLECMDID_ZOOM, platform::OLECMDEXECOPT_DODEFAULT, Json(5)),
        platform::Error);

    // A zoom that no text size level set has no level to read back.
    webkit_web_view_set_zoom_level(view, 1.7);
    EXPECT_EQ(read_level().dump(), "\"failed\"");
}

TEST_F(BrowserTest, WrittenCharsetDecodesOnlyThisDocumentAgain) {
    const std::string url = server.url("/turkish.html");
    load(url);
    WebKitWebView* view = platform::web_view_of(*browser);
    auto word = [&] { return page_eval(view, "document.getElementById('word').textContent"); };
    const std::string automatic = Json("Kuþadasý").dump(); // as its own iso-8859-1 label says
    const std::string turkish = Json("Kuşadası").dump();
    ASSERT_EQ(word(), automatic);
    const int requests = server.request_count("/turkish.html");
    const std::string history = page_eval(view, "history.length");

    document().set_charset("windows-1254");
    browser->Refresh2(platform::REFRESH_CHARSET);
    ASSERT_TRUE(wait_complete());
    EXPECT_EQ(word(), turkish);
    EXPECT_EQ(browser->LocationURL(), url);
    EXPECT_EQ(page_eval(view, "history.length"), history) << "no new history entry";
    EXPECT_EQ(server.request_count("/turkish.html"), requests) << "decoded from the bytes it had";

    document().set_charset("_autodetect_all");
    browser->Refresh2(platform::REFRESH_CHARSET);
    ASSERT_TRUE(wait_complete());
    EXPECT_EQ(word(), automatic);

    // The forced charset belongs to its document: the next one decodes as it says.
    document().set_charset("windows-1254");
    browser->Refresh2(platform::REFRESH_CHARSET);
    ASSERT_TRUE(wait_complete());
    ASSERT_EQ(word(), turkish);
    load(url + "?next");
    EXPECT_EQ(word(), automatic);

    // Names the engine cannot decode are refused (ISO-2022-KR decodes to nothing by design).
    for (const char* refused : {"no-such-charset", "iso-2022-kr", ""})
        EXPECT_THROW(document().set_charset(refused), platform::ScriptError) << refused;
    // Without a written charset the charset refresh is a plain reload.
    browser->Refresh2(platform::REFRESH_CHARSET);
    ASSERT_TRUE(wait_complete());
    EXPECT_EQ(word(), automatic);
}

} // namespace
} // namespace testing_support
