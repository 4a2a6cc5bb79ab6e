// Reading favorites: INI files, Windows shortcuts, symlinks and freedesktop links, bounded reads,
// and the file-system folders of the namespace.

#include "shell/shell_fixture.h"

#include "platform/file_system_folder.h"
#include "platform/ini_file.h"
#include "platform/shell_links.h"
#include "platform/small_file.h"

#include <sys/stat.h>

#include <optional>

namespace testing_support {
namespace {

using namespace platform;

std::optional<std::string> link_target(const std::filesystem::path& path) {
    auto link = CreateShellLink();
    if (!link->Load(path.string()) || !link->Resolve(0))
        return std::nullopt;
    return link->GetPath();
}

std::string utf16_with_mark(const std::string& text) {
    glong count = 0;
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
        std::string text;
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
    };
    for (const Case& c : cases)
        EXPECT_EQ(IniFile(c.text).ReadString("InternetShortcut", "URL"), c.url) << c.name;
}

TEST(SmallFile, ReadsOnlySmallRegularFiles) {
    auto folder = fresh_folder();
    write_file(folder / "limit", std::string(kSmallFileLimit, 'x'));
    write_file(folder / "over", std::string(kSmallFileLimit + 1, 'x'));
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", folder / "device");
    std::filesystem::create_symlink(folder / "loop-b", folder / "loop-a");
    std::filesystem::create_symlink(folder / "loop-a", folder / "loop-b");
    std::filesystem::create_symlink(folder / "limit", folder / "to-limit");
    EXPECT_EQ(ReadSmallFile((folder / "limit").string())->size(), kSmallFileLimit);
    EXPECT_EQ(ReadSmallFile((folder / "to-limit").string())->size(), kSmallFileLimit);
    for (const char* name : {"over", "pipe", "device", "loop-a", "missing"})
        EXPECT_FALSE(ReadSmallFile((folder / name).string())) << name;
    EXPECT_FALSE(ReadSmallFile(folder.string()));
}

TEST(ShellLink, WindowsShortcutsFromThePublishedFormat) {
    auto folder = fresh_folder();
    write_file(folder / "page.html", "<p>x");
    write_file(folder / "Ünïcode.html", "<p>y");
    std::string dir = folder.string() + "/";
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> target;
    } cases[] = {
        {"local base path", shell_link_bytes(dir + "page.html"), dir + "page.html"},
        {"base and suffix", shell_link_bytes(dir, "page.html"), dir + "page.html"},
        {"UTF-16 path", shell_link_bytes(dir + "Ünïcode.html", "", true), dir + "Ünïcode.html"},
        {"target gone", shell_link_bytes(dir + "gone.html"), std::nullopt},
        {"Windows path", shell_link_bytes("C:\\Users\\me\\page.htm"), std::nullopt},
    };
    for (const Case& c : cases) {
        write_file(folder / "link.lnk", c.bytes);
        EXPECT_EQ(link_target(folder / "link.lnk"), c.target) << c.name;
    }
}

TEST(ShellLink, TruncatedShortcutGivesNoTarget) {
    auto folder = fresh_folder();
    std::string whole = shell_link_bytes(folder.string() + "/page.html");
    write_file(folder / "page.html", "x");
    ASSERT_TRUE(ParseShellLinkFile(whole));
    for (std::size_t length = 0; length < whole.size() - 4; ++length)
        EXPECT_FALSE(ParseShellLinkFile(whole.substr(0, length))) << length;
    write_file(folder / "cut.lnk", whole.substr(0, 100));
    EXPECT_EQ(link_target(folder / "cut.lnk"), std::nullopt);
}

TEST(ShellLink, SymlinksDesktopLinksAndOtherFiles) {
    auto folder = fresh_folder();
    write_file(folder / "page.html", "x");
    std::filesystem::create_symlink(folder / "page.html", folder / "to-page");
    std::filesystem::create_symlink(folder / "to-page", folder / "to-to-page");
    std::filesystem::create_symlink(folder / "loop-b", folder / "loop-a");
    std::filesystem::create_symlink(folder / "loop-a", folder / "loop-b");
    std::filesystem::create_symlink("/dev/null", folder / "device");
    std::filesystem::create_symlink(folder / "nowhere", folder / "dangling");
    write_file(folder / "site.desktop",
               "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org/x\n");
    write_file(folder / "app.desktop",
               "[Desktop Entry]\nType=Application\nExec=touch " + folder.string() + "/ran\n");
    write_file(folder / "notes.txt", "URL=https://example.org/\n");
    struct Case {
        const char* name;
        std::optional<std::string> target;
    } cases[] = {
        {"to-page", folder.string() + "/page.html"},
        {"to-to-page", folder.string() + "/page.html"},
        {"loop-a", std::nullopt},
        {"device", std::nullopt},
        {"dangling", std::nullopt},
        {"site.desktop", "https://example.org/x"},
        {"app.desktop", std::nullopt},
        {"notes.txt", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(link_target(folder / c.name), c.target) << c.name;
    // Reading a link never runs what it names.
    EXPECT_FALSE(std::filesystem::exists(folder / "ran"));
}

std::vector<std::string> names_in(IShellFolder& folder, unsigned flags) {
    std::vector<std::string> names;
    auto children = folder.EnumObjects(flags);
    while (ShellIdList child{children->Next()})
        names.push_back(folder.GetDisplayNameOf(child.get(), SHGDN_NORMAL).value_or("?"));
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileSystemFolder, ListsFoldersFilesAndLinks) {
    auto root = fresh_folder();
    std::filesystem::create_directories(root / "News");
    write_url(root / "Example.url", "http://example.org/");
    write_file(root / "page.html", "x");
    write_file(root / ".hidden.url", "x");
    std::filesystem::create_symlink(root, root / "Loop");
    ASSERT_EQ(mkfifo((root / "pipe.url").c_str(), 0644), 0);
    auto shared = std::make_shared<FileSystemFolder>(root.string());
    FileSystemFolder& folder = *shared;
    EXPECT_EQ(names_in(folder, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS),
              (std::vector<std::string>{"Example", "Loop", "News", "page.html"}));
    EXPECT_EQ(names_in(folder, SHCONTF_FOLDERS), (std::vector<std::string>{"News"}));
    EXPECT_EQ(
        names_in(folder, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN).front(),
        ".hidden");
    // A symlink to a folder is a link, so the loop back to the root is never a sub-menu.
    ShellIdList loop = MakeIdList({FileSystemFolder::ChildItem(EntryKind::Symlink, "Loop")});
    unsigned attributes = SFGAO_FOLDER;
    folder.GetAttributesOf(loop.get(), attributes);
    EXPECT_EQ(attributes & SFGAO_FOLDER, 0u);
    EXPECT_FALSE(folder.BindToObject(loop.get()));
    EXPECT_EQ(folder.GetDisplayNameOf(loop.get(), SHGDN_FORPARSING), (root / "Loop").string());
}

TEST(FileSystemFolder, OrdersFoldersFirstThenNamesNaturally) {
    FileSystemFolder folder("/nowhere");
    auto item = [](EntryKind kind, const char* name) {
        return MakeIdList({FileSystemFolder::ChildItem(kind, name)});
    };
    auto order = [&](EntryKind ka, const char* a, EntryKind kb, const char* b) {
        auto x = item(ka, a);
        auto y = item(kb, b);
        return static_cast<std::int16_t>(folder.CompareIDs(0, x.get(), y.get()) & 0xFFFF);
    };
    using K = EntryKind;
    EXPECT_LT(order(K::Folder, "zeta", K::File, "alpha.url"), 0);
    EXPECT_LT(order(K::File, "page 9.url", K::File, "page 10.url"), 0);
    EXPECT_LT(order(K::File, "apple.url", K::File, "Banana.url"), 0);
    EXPECT_LT(order(K::File, "Apple.url", K::File, "banana.url"), 0);
    EXPECT_LT(order(K::File, "a.url", K::File, "a b.url"), 0);
    EXPECT_GT(order(K::Folder, "Ä10", K::Folder, "ä9"), 0);
    EXPECT_EQ(order(K::File, "same.url", K::File, "same.url"), 0);
}

} // namespace
} // namespace testing_support
