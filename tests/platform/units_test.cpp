// The platform's pure parts: the JSON reader of page answers and the address fix-up.

#include "platform/address.h"
#include "platform/errors.h"
#include "platform/json.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using platform::Json;

// Feeds literal texts to the JSON reader and typed addresses to the fix-up, and compares what
// comes back. The JSON cases go from reading through writing to refusals, where malformed text and
// a wrong type both surface as platform::Error. The tests share no state, so their order is free.
TEST(Json, ReadsTheAnswersOfPageScripts) {
    Json v = Json::parse(R"( {"ok":true,"value":{"$h":12},"list":[1,2.5,"x",null,false],
                            "text":"a\"b\\c\u00e9\ud83d\ude00\n"} )");
    EXPECT_TRUE(v["ok"].as_bool());
    EXPECT_EQ(v["value"]["$h"].as_number(), 12);
    ASSERT_EQ(v["list"].as_array().size(), 5u);
    EXPECT_EQ(v["list"].as_array()[1].as_number(), 2.5);
    EXPECT_TRUE(v["list"].as_array()[3].is_null());
    EXPECT_EQ(v["text"].as_string(), "a\"b\\c\xC3\xA9\xF0\x9F\x98\x80\n");
    EXPECT_TRUE(v["missing"].is_null());
}

TEST(Json, WritesWhatItReads) {
    std::string text = R"({"a":[true,null,"q\"\n\u0001"],"b":-3.25})";
    // Two dumps are compared, not dump and source, so the writer may space or format differently
    // as long as its own output reads back the same.
    EXPECT_EQ(Json::parse(Json::parse(text).dump()).dump(), Json::parse(text).dump());
    EXPECT_EQ(Json(std::string("</script>\x01")).dump(), "\"</script>\\u0001\"");
}

TEST(Json, RefusesMalformedText) {
    const char* cases[] = {"",    "{",   "[1,]",    "{\"a\" 1}", "\"open",
                           "tru", "1 2", "\"\\x\"", "\"\\u12\""};
    for (const char* text : cases)
        EXPECT_THROW(Json::parse(text), platform::Error) << text;
    // Unlimited recursion, one level per bracket, could exhaust the stack before the parser got to
    // throw.
    std::string deep(100000, '[');
    EXPECT_THROW(Json::parse(deep), platform::Error);
}

TEST(Json, TypeMismatchIsAnError) {
    EXPECT_THROW(Json("x").as_number(), platform::Error);
    EXPECT_THROW(Json(1).as_string(), platform::Error);
}

TEST(Address, FixesUpWhatUsersType) {
    // Asked of GLib so that the "~" case holds for whichever account runs the tests.
    g_autofree char* home_uri = g_filename_to_uri(g_get_home_dir(), nullptr, nullptr);
    struct Case {
        const char* typed;
        std::string expected;
    } cases[] = {
        {"example.org", "http://example.org"},
        {"  example.org/path?q=1  ", "http://example.org/path?q=1"},
        {"localhost:8080", "http://localhost:8080"},
        {"127.0.0.1:8000/x", "http://127.0.0.1:8000/x"},
        {"https://example.org/", "https://example.org/"},
        {"HTTP://Example.org/", "HTTP://Example.org/"},
        {"about:blank", "about:blank"},
        {"file:///tmp/a.html", "file:///tmp/a.html"},
        {"/tmp/a b.html", "file:///tmp/a%20b.html"},
        {"~/x.html", std::string(home_uri) + "/x.html"},
        {"zelvane://start/", "zelvane://start/"},
        {"", ""},
        {"   ", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::fix_up_address(c.typed), c.expected) << c.typed;
}

} // namespace
