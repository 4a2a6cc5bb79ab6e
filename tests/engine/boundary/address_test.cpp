// Turning what a user typed into an address the engine can load.

#include "engine/address.h"
#include "support/folders.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(Address, FixesUpWhatUsersType) {
    // Built at run time because the home folder differs by machine, and escaped by GLib so that a
    // blank or accent in its path matches too.
    g_autofree char* home_uri = g_filename_to_uri(g_get_home_dir(), nullptr, nullptr);
    struct Case {
        // "localhost:8080" is the delicate one: read strictly, "localhost" could pass for a
        // scheme, yet it must be taken as a host with a port. Texts with a real scheme come back
        // unchanged, capitals included.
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

// A file named on the command line by its path opens that file, from the current folder too;
// anything else is an address as before.
TEST(Address, CommandLinePathsOfExistingFilesAreFileAddresses) {
    namespace fs = std::filesystem;
    const fs::path folder = testing_support::fresh_folder();
    testing_support::write_file(folder / "plain.html", "<p>plain");
    testing_support::write_file(folder / "sub" / "a b.html", "<p>a b");
    // Shows which reading wins: this name exists in the folder and so becomes a file address,
    // while "example.com", which was never written, stays as typed.
    testing_support::write_file(folder / "example.org", "a file that looks like a host");
    // Relative arguments depend on the current folder, which the whole process shares. The
    // destructor puts the old one back however the test ends, so later tests are not affected.
    struct WorkIn {
        // Initialized before the constructor's body runs, so it still holds the old folder.
        fs::path before = fs::current_path();
        explicit WorkIn(const fs::path& folder) { fs::current_path(folder); }
        ~WorkIn() { fs::current_path(before); }
    } work_in(folder);
    // Has no slash at its end, hence the "/" that starts each expected name below.
    g_autofree char* folder_uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
    const std::string here(folder_uri);
    struct Case {
        std::string argument;
        std::string expected;
    } cases[] = {
        {"plain.html", here + "/plain.html"},
        {"./plain.html", here + "/plain.html"},
        {"sub/../plain.html", here + "/plain.html"},
        {"sub/a b.html", here + "/sub/a%20b.html"},
        {(folder / "plain.html").string(), here + "/plain.html"},
        {"sub", here + "/sub"},
        {"example.org", here + "/example.org"},
        // Not there: left as typed, for the address fix-up.
        {"missing.html", "missing.html"},
        {"example.com", "example.com"},
        {"https://example.org/plain.html", "https://example.org/plain.html"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::address_from_command_line(c.argument), c.expected) << c.argument;
}

} // namespace
