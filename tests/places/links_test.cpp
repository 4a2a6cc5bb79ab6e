// Reading favorites: Windows shortcuts, symlinks and freedesktop links, and the file-system
// folders of the namespace.

#include "support/folders.h"

#include "places/file_system_folder.h"
#include "places/shell_links.h"

#include <sys/stat.h>

#include <optional>

namespace testing_support {
namespace {

using namespace platform;

// Follows the order a caller has to keep: load, resolve, then ask for the path. A file that is no
// link and a link whose target is missing both give nullopt.
std::optional<std::string> link_target(const std::filesystem::path& path) {
    auto link = CreateShellLink();
    if (!link->Load(path.string()) || !link->Resolve(0))
        return std::nullopt;
    return link->GetPath();
}

TEST(ShellLink, WindowsShortcutsFromThePublishedFormat) {
    auto folder = fresh_folder();
    write_file(folder / "page.html", "<p>x");
    write_file(folder / "Ünïcode.html", "<p>y");
    // The closing slash matters in the "base and suffix" case, where the two parts of the path are
    // stored separately and must give a full path when joined.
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
        // Each case overwrites the same file and is read through a new link object, so nothing
        // carries over from the case before.
        write_file(folder / "link.lnk", c.bytes);
        EXPECT_EQ(link_target(folder / "link.lnk"), c.target) << c.name;
    }
}

TEST(ShellLink, TruncatedShortcutGivesNoTarget) {
    auto folder = fresh_folder();
    std::string whole = shell_link_bytes(folder.string() + "/page.html");
    write_file(folder / "page.html", "x");
    // The whole shortcut has to parse first; otherwise the loop would also pass with a parser that
    // refuses everything.
    ASSERT_TRUE(ParseShellLinkFile(whole));
    // Tries each length from 0 up to five bytes short of the whole. Cuts inside the last four
    // bytes are left open.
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
    // A symlink may be made before its target exists, which allows two that point at each other.
    // Resolving them must end without a target.
    std::filesystem::create_symlink(folder / "loop-b", folder / "loop-a");
    std::filesystem::create_symlink(folder / "loop-a", folder / "loop-b");
    // The target exists but is a device, not a file or folder to open, so it counts as no target.
    std::filesystem::create_symlink("/dev/null", folder / "device");
    std::filesystem::create_symlink(folder / "nowhere", folder / "dangling");
    write_file(folder / "site.desktop",
               "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org/x\n");
    // If the command were ever run it would create the file `ran`, which the last check looks for.
    write_file(folder / "app.desktop",
               "[Desktop Entry]\nType=Application\nExec=touch " + folder.string() + "/ran\n");
    // The content resembles a link, but a plain text file is not treated as one.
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
    // The sort is by byte value: a leading dot comes before letters, and capitals before small
    // letters. The expected lists below rely on this.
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
    // The pipe has the name of a favorite but must not be listed: opening a pipe to read it can
    // block until something writes to it.
    ASSERT_EQ(mkfifo((root / "pipe.url").c_str(), 0644), 0);
    auto shared = std::make_shared<FileSystemFolder>(root.string());
    FileSystemFolder& folder = *shared;
    EXPECT_EQ(names_in(folder, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS),
              (std::vector<std::string>{"Example", "Loop", "News", "page.html"}));
    // Loop is missing although it points to a folder, since it is listed as a link.
    EXPECT_EQ(names_in(folder, SHCONTF_FOLDERS), (std::vector<std::string>{"News"}));
    EXPECT_EQ(
        names_in(folder, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN).front(),
        ".hidden");
    // A symlink to a folder is a link, so the loop back to the root is never a sub-menu.
    ShellIdList loop = MakeIdList({FileSystemFolder::ChildItem(EntryKind::Symlink, "Loop")});
    // The variable carries the question in and the answer out: the bit is set to ask about it, and
    // the folder clears it when it does not apply.
    unsigned attributes = SFGAO_FOLDER;
    folder.GetAttributesOf(loop.get(), attributes);
    EXPECT_EQ(attributes & SFGAO_FOLDER, 0u);
    EXPECT_FALSE(folder.BindToObject(loop.get()));
    EXPECT_EQ(folder.GetDisplayNameOf(loop.get(), SHGDN_FORPARSING), (root / "Loop").string());
}

TEST(FileSystemFolder, OrdersFoldersFirstThenNamesNaturally) {
    // The path need not exist, because the items compared are built here and carry their own kind
    // and name.
    FileSystemFolder folder("/nowhere");
    auto item = [](EntryKind kind, const char* name) {
        return MakeIdList({FileSystemFolder::ChildItem(kind, name)});
    };
    auto order = [&](EntryKind ka, const char* a, EntryKind kb, const char* b) {
        auto x = item(ka, a);
        auto y = item(kb, b);
        // The result is a signed number in the low 16 bits. Without the cast, -1 would arrive as
        // 65535 and read as greater.
        return static_cast<std::int16_t>(folder.CompareIDs(0, x.get(), y.get()) & 0xFFFF);
    };
    using K = EntryKind;
    EXPECT_LT(order(K::Folder, "zeta", K::File, "alpha.url"), 0);
    // Runs of digits compare as numbers, 9 before 10; by characters, "1" would come before "9".
    EXPECT_LT(order(K::File, "page 9.url", K::File, "page 10.url"), 0);
    EXPECT_LT(order(K::File, "apple.url", K::File, "Banana.url"), 0);
    EXPECT_LT(order(K::File, "Apple.url", K::File, "banana.url"), 0);
    // Compared as full file names, "a b.url" would come first, since a space sorts before a dot.
    // Without the extension, "a" is the start of "a b" and precedes it.
    EXPECT_LT(order(K::File, "a.url", K::File, "a b.url"), 0);
    // Case is ignored for letters beyond ASCII too, so the numbers decide: 10 is after 9.
    EXPECT_GT(order(K::Folder, "Ä10", K::Folder, "ä9"), 0);
    EXPECT_EQ(order(K::File, "same.url", K::File, "same.url"), 0);
}

// An item ID list may come from outside and be cut short: ordering, naming or describing its items
// is no failure.
TEST(FileSystemFolder, ItemsCutShortAreNoFailure) {
    auto folder = std::make_shared<FileSystemFolder>("/nowhere");
    // One item has not even a kind, the next a kind but no name. Each is compared with a complete
    // item, once on the left and once on the right.
    ShellIdList empty = MakeIdList({""});
    ShellIdList kind_only = MakeIdList({"D"});
    ShellIdList page = MakeIdList({FileSystemFolder::ChildItem(EntryKind::File, "page.html")});
    EXPECT_NO_THROW(folder->CompareIDs(0, empty.get(), page.get()));
    EXPECT_NO_THROW(folder->CompareIDs(0, page.get(), kind_only.get()));
    EXPECT_NO_THROW(folder->Describe(empty.get()));
    EXPECT_EQ(folder->GetDisplayNameOf(empty.get(), SHGDN_NORMAL), std::nullopt);
    EXPECT_EQ(folder->GetDisplayNameOf(kind_only.get(), SHGDN_NORMAL), std::nullopt);
}

} // namespace
} // namespace testing_support
