// Turning what a user typed into an address the engine can load.

#include "engine/address.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Address, FixesUpWhatUsersType) {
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
