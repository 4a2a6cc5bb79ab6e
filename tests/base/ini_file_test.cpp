// Reading the small files favorites are kept in: bounded reads, and INI text as Windows reads it.

#include "support/folders.h"

#include "base/ini_file.h"
#include "base/small_file.h"

#include <sys/stat.h>

#include <string>

namespace testing_support {
namespace {

using namespace platform;

// Spells the text as little-endian UTF-16 behind the mark FF FE. Each unit is split by value, low
// byte first, so the bytes come out the same whatever the machine's own byte order: "[" (U+005B)
// becomes 5B 00.
std::string utf16_with_mark(const std::string& text) {
    glong count = 0;
    // The count is in 16-bit units and leaves out the closing zero, so the loop adds two bytes for
    // each unit and no terminator.
    g_autofree gunichar2* units = g_utf8_to_utf16(text.c_str(), -1, nullptr, &count, nullptr);
    std::string bytes = "\xFF\xFE";
    for (glong i = 0; i < count; ++i) {
        bytes += static_cast<char>(units[i] & 0xFF);
        bytes += static_cast<char>(units[i] >> 8);
    }
    return bytes;
}

TEST(IniFile, ReadsTheUrlAsWindowsDoes) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        // A std::string, since some texts hold zero bytes. The "binary junk" text starts with one
        // and needs its s suffix: read as a plain C string it would be empty and test nothing.
        std::string text;
        // Empty stands for a missing section and a missing key alike.
        std::string url;
    } cases[] = {
        {"plain", "[InternetShortcut]\r\nURL=http://a.example/\r\n", "http://a.example/"},
        {"any case, blanks", "[ internetshortcut ]\nurl = http://b.example/ \n",
         "http://b.example/"},
        {"missing section", "[Other]\nURL=http://c.example/\n", ""},
        {"missing key", "[InternetShortcut]\nIconIndex=0\n", ""},
        {"first key wins", "[InternetShortcut]\nURL=http://first/\nURL=http://second/\n",
         "http://first/"},
        {"key of another section", "[Other]\nURL=http://no/\n[InternetShortcut]\nURL=http://yes/",
         "http://yes/"},
        {"= in the value", "[InternetShortcut]\nURL=http://x/?a=1&b==2\n", "http://x/?a=1&b==2"},
        {"byte order mark", "\xEF\xBB\xBF[InternetShortcut]\nURL=http://bom/\n", "http://bom/"},
        {"UTF-16", utf16_with_mark("[InternetShortcut]\r\nURL=http://w/\r\n"), "http://w/"},
        {"comment", "[InternetShortcut]\n;URL=http://commented/\nURL=http://real/\n",
         "http://real/"},
        {"Windows-1252", "[InternetShortcut]\nURL=http://x/caf\xE9\n", "http://x/caf\xC3\xA9"},
        {"binary junk", "\0\x01[Intern\0etShortcut]\x7F\xFF\nURL\0=x"s, ""},
        // A value is one line, whichever the line ends.
        {"CR line ends", "[InternetShortcut]\rURL=http://cr/\rIconIndex=0\r", "http://cr/"},
        {"CR inside a value", "[InternetShortcut]\nURL=http://a/\rjunk]\r\n", "http://a/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IniFile(c.text).ReadString("InternetShortcut", "URL"), c.url) << c.name;
}

TEST(SmallFile, ReadsOnlySmallRegularFiles) {
    auto folder = fresh_folder();
    // These two files sit on both sides of the bound: exactly the limit is still read, one byte
    // more is refused.
    write_file(folder / "limit", std::string(kSmallFileLimit, 'x'));
    write_file(folder / "over", std::string(kSmallFileLimit + 1, 'x'));
    // Nobody writes to this pipe, so a plain blocking open for reading would hang the test here
    // instead of failing it.
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0644), 0);
    // An endless source that reports no useful size: a check of the size alone would let it
    // through.
    std::filesystem::create_symlink("/dev/zero", folder / "device");
    // A link may be made before its target exists, which lets the two point at each other. Opening
    // either one fails.
    std::filesystem::create_symlink(folder / "loop-b", folder / "loop-a");
    std::filesystem::create_symlink(folder / "loop-a", folder / "loop-b");
    // Links as such are not refused: what counts is the file at their end.
    std::filesystem::create_symlink(folder / "limit", folder / "to-limit");
    EXPECT_EQ(ReadSmallFile((folder / "limit").string())->size(), kSmallFileLimit);
    EXPECT_EQ(ReadSmallFile((folder / "to-limit").string())->size(), kSmallFileLimit);
    // "missing" is never created, so it covers the plain failure to open.
    for (const char* name : {"over", "pipe", "device", "loop-a", "missing"})
        EXPECT_FALSE(ReadSmallFile((folder / name).string())) << name;
    EXPECT_FALSE(ReadSmallFile(folder.string()));
}

} // namespace
} // namespace testing_support
