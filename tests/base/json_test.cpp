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

TEST(Json, TypeMismatchIsAnError) {
    EXPECT_THROW(Json("x").as_number(), platform::Error);
    EXPECT_THROW(Json(1).as_string(), platform::Error);
}

} // namespace
