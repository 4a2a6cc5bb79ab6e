// Extras > Cookies shows the cookies the active page can see.

#include "app_fixture.h"

namespace testing_support {
namespace {

TEST_F(AppTest, CookiesShowsThePagesCookiesAsItsDocumentGivesThem) {
    server.route("/cookies/two.html", [](const Request&) {
        return Response{.body = "<title>Two</title>",
                        .headers = {{"Set-Cookie", "a=1; Path=/cookies"},
                                    {"Set-Cookie", "b=2; Path=/cookies"},
                                    {"Set-Cookie", "secret=3; Path=/cookies; HttpOnly"}}};
    });
    struct Case {
        std::string url;
        const char* message;
    } cases[] = {
        {server.url("/hello.html"), "There are no cookies in this webpage."},
        {server.url("/cookies/two.html"), "a=1; b=2"},
    };
    for (const Case& c : cases) {
        load(main_browser(), c.url);
        messages.clear();
        window->Cookie1Click();
        EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.url;
    }

    // Document Info acts on the browser left last, which shows the cookies.
    user_switch_to(1);
    messages.clear();
    window->Cookie1Click();
    EXPECT_EQ(messages, std::vector<std::string>{"a=1; b=2"});
}

} // namespace
} // namespace testing_support
