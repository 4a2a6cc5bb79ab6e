// The command table that ExecWB and the documents' command targets dispatch through: a command
// runs once something registered it, on the browser it was sent to, and only while that browser
// holds a document.

#include "browser_fixture.h"

#include "base/errors.h"
#include "engine/command_table.h"
#include "engine/command_target.h"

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

} // namespace
} // namespace testing_support
