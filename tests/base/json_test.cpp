// The JSON reader of page answers.

#include "base/errors.h"
#include "base/json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::Json;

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
    EXPECT_EQ(Json::parse(Json::parse(text).dump()).dump(), Json::parse(text).dump());
    EXPECT_EQ(Json(std::string("</script>\x01")).dump(), "\"</script>\\u0001\"");
}

TEST(Json, RefusesMalformedText) {
    const char* cases[] = {"",    "{",   "[1,]",    "{\"a\" 1}", "\"open",
                           "tru", "1 2", "\"\\x\"", "\"\\u12\""};
    for (const char* text : cases)
        EXPECT_THROW(Json::parse(text), platform::Error) << text;
    std::string deep(100000, '[');
    EXPECT_THROW(Json::parse(deep), platform::Error);
}

// Only what JSON allows: the number conversion of the library also reads inf, nan, "1." and ".5",
// and string bytes were copied as they came.
TEST(Json, RefusesWhatJsonDoesNotAllow) {
    const char* numbers[] = {"inf",  "-inf", "nan",   "NaN",    "Infinity",  "01",  "-01",
                             "+1",   ".5",   "1.",    "1.e3",   "1e",        "1e+", "-",
                             "0x10", "[-]",  "1e400", "-1e400", "[1.5e-400]"};
    for (const char* text : numbers)
        EXPECT_THROW(Json::parse(text), platform::Error) << text;
    const char* strings[] = {
        "\"a\x01b\"",           // a control character as it is
        "\"tab\there\"",        // a tab too
        "\"\xC3\"",             // a sequence cut short
        "\"\xC3(\"",            // a lead byte without its continuation
        "\"\x80\"",             // a continuation byte alone
        "\"\xC0\xAF\"",         // an overlong "/"
        "\"\xE0\x80\xAF\"",     // an overlong "/" in three bytes
        "\"\xED\xA0\x80\"",     // a surrogate written as UTF-8
        "\"\xF4\x90\x80\x80\"", // above U+10FFFF
        "\"\xFF\"",
        "{\"\xFE\":1}", // in a key as well
    };
    for (const char* text : strings)
        EXPECT_THROW(Json::parse(text), platform::Error) << text;
}

TEST(Json, ReadsEveryNumberAndTextJsonAllows) {
    struct Number {
        const char* text;
        double value;
    } numbers[] = {
        {"0", 0},         {"-0", 0},     {"12", 12},
        {"-3.25", -3.25}, {"1e3", 1000}, {"1E+2", 100},
        {"25e-1", 2.5},   {"0.5", 0.5},  {"1.7976931348623157e308", 1.7976931348623157e308}};
    for (const Number& n : numbers)
        EXPECT_EQ(Json::parse(n.text).as_number(), n.value) << n.text;
    EXPECT_EQ(Json::parse("\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"").as_string(),
              "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
}

// Page text may hold lone surrogates; JSON.stringify writes them as \u escapes. Each becomes
// U+FFFD, and whatever follows it is kept: page text never makes a whole answer fail.
TEST(Json, LoneSurrogatesBecomeReplacementCharacters) {
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case {
        const char* text;
        std::string value;
    } cases[] = {
        {R"("\ud800")", replacement},
        {R"("\udc00x")", replacement + "x"},
        {R"("\ud800\u0041")", replacement + "A"},
        {R"("\ud800\ud83d\ude00")", replacement + "\xF0\x9F\x98\x80"},
        {R"("\ude00\ud83d")", replacement + replacement},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("a\ud800\n")", "a" + replacement + "\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Json::parse(c.text).as_string(), c.value) << c.text;
}

// What the program sends to its page scripts is always JSON that they can read: text that is not
// UTF-8 (a file name, say) is written with U+FFFD in its place.
TEST(Json, WritesOnlyValidText) {
    EXPECT_EQ(Json(std::string("a\xFFz\xC3")).dump(), "\"a\xEF\xBF\xBDz\xEF\xBF\xBD\"");
    std::string nul("x\0y", 3);
    EXPECT_EQ(Json::parse(Json(nul).dump()).as_string(), nul);
}

TEST(Json, TypeMismatchIsAnError) {
    EXPECT_THROW(Json("x").as_number(), platform::Error);
    EXPECT_THROW(Json(1).as_string(), platform::Error);
}

} // namespace
