// The shell helpers the two menus share: item ID list arithmetic, info tips, the engine version
// and type names.

#include "support/folders.h"

#include "engine/web_context.h"
#include "menus/ie_utils.h"

#include "places/file_system_folder.h"
#include "places/registry.h"

#include <cstring>

namespace testing_support {
namespace {

using namespace ieutils;
using platform::MakeIdList;

// A list whose item IDs have these byte counts (each at least 2).
ShellIdList list_of(const std::vector<int>& counts) {
    // Two bytes of each count are the count field itself. With {20, 14} the items are 18 times 'a'
    // and 12 times 'b', and the differing letters let a byte comparison notice items that are
    // swapped.
    std::vector<std::string> items;
    items.reserve(counts.size());
    char fill = 'a';
    for (int count : counts)
        items.emplace_back(static_cast<std::size_t>(count - 2), fill++);
    // The views point into items, which stays alive until MakeIdList has returned.
    return MakeIdList(std::vector<std::string_view>(items.begin(), items.end()));
}

// Walks from one item ID to the next by its byte count and stops at the zero count that ends the
// list, which is not reported. The list must not be null.
std::vector<int> counts_of(LPCITEMIDLIST list) {
    std::vector<int> counts;
    for (const SHITEMID* id = &list->mkid; platform::ItemIdCount(id); id = NextItemId(id))
        counts.push_back(platform::ItemIdCount(id));
    return counts;
}

TEST(ItemIdLists, SizesCopiesJoinsAndStrips) {
    // A null list takes no bytes, while an empty one still has its two-byte end mark. Two items of
    // 20 and 14 bytes make 36 with that mark.
    EXPECT_EQ(IdListSize(nullptr), 0u);
    EXPECT_EQ(IdListSize(list_of({}).get()), 2u);
    EXPECT_EQ(IdListSize(list_of({20, 14}).get()), 36u);

    ShellIdList b = list_of({8, 12});
    // With one side null the result is a copy of the other side, here checked byte for byte.
    ShellIdList alone = ConcatIdLists(nullptr, b.get());
    ASSERT_TRUE(alone);
    EXPECT_EQ(std::memcmp(alone.get(), b.get(), IdListSize(b.get())), 0);

    ShellIdList first = list_of({20, 14});
    ShellIdList second = list_of({12, 8});
    ShellIdList joined = ConcatIdLists(first.get(), second.get());
    // The joined list has one end mark, not two: 20 + 14 + 12 + 8 + 2 = 56.
    EXPECT_EQ(IdListSize(joined.get()), 56u);
    EXPECT_EQ(counts_of(joined.get()), (std::vector<int>{20, 14, 12, 8}));
    // Past the first two items the remaining 22 bytes, 12 + 8 and the end mark, must equal the
    // second list.
    EXPECT_EQ(std::memcmp(NextItemId(NextItemId(&joined->mkid)), second.get(), 22), 0);
    EXPECT_EQ(counts_of(ConcatIdLists(first.get(), nullptr).get()), (std::vector<int>{20, 14}));

    ShellIdList copy = CopyIdList(joined.get());
    EXPECT_EQ(std::memcmp(copy.get(), joined.get(), 56), 0);

    // Stripping works in place and takes off one item at a time. An empty list stays empty.
    struct Case {
        std::vector<int> counts;
        std::vector<int> left;
    } strips[] = {{{}, {}}, {{10}, {}}, {{10, 6, 4}, {10, 6}}};
    for (const Case& c : strips) {
        ShellIdList list = list_of(c.counts);
        StripLastItemId(list.get());
        EXPECT_EQ(counts_of(list.get()), c.left);
    }
    ShellIdList one = list_of({10});
    StripLastItemId(one.get());
    // Taking off the sole item leaves the two-byte end mark, so the list is empty but still valid
    // to walk.
    EXPECT_EQ(IdListSize(one.get()), 2u);
    StripLastItemId(nullptr);
    // Shell memory comes filled with zeros. Freeing null is allowed, as is stripping null above.
    void* block = AllocShellMemory(16);
    ASSERT_TRUE(block);
    EXPECT_EQ(std::string(static_cast<char*>(block), 16), std::string(16, '\0'));
    FreeShellMemory(block);
    FreeShellMemory(nullptr);
}

TEST(UrlOfInfoTip, TakesWhatFollowsTheFirstLineFeed) {
    // A tip without a line feed is taken whole. Blanks are trimmed at both ends, but a second line
    // feed inside the rest is kept.
    struct Case {
        const char* tip;
        const char* url;
    } cases[] = {
        {"Example Domain\n  https://example.org/  ", "https://example.org/"},
        {"  https://example.org/ \t", "https://example.org/"},
        {"Title\nhttps://a.example/\nhttps://b.example/\n",
         "https://a.example/\nhttps://b.example/"},
        {"\nfile:///home/me/x.html", "file:///home/me/x.html"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UrlOfInfoTip(c.tip), c.url) << c.tip;
    // An item without an info tip object gives empty text.
    auto root = fresh_folder();
    write_url(root / "x.url", "http://x/");
    auto folder = std::make_shared<platform::FileSystemFolder>(root.string());
    ShellIdList child =
        MakeIdList({platform::FileSystemFolder::ChildItem(platform::EntryKind::File, "x.url")});
    EXPECT_EQ(UrlFromInfoTip(*folder, child.get()), "");
}

// Registry overrides outlive a single test, so the destructor resets them and each test starts
// from the engine's own version.
class RegistryTest : public ::testing::Test {
protected:
    // The engine hands its version down to the registry when it starts.
    RegistryTest() { platform::shared_web_context(); }
    ~RegistryTest() override { platform::ResetRegistry(); }
};

TEST_F(RegistryTest, IsIE5OrLaterComparesTheWholeMajorVersion) {
    using platform::RegistryRoot;
    const std::string key = "Software\\Microsoft\\Internet Explorer";
    EXPECT_TRUE(IsIE5OrLater()); // the engine's own version
    // The number before the first dot decides, so "11.0.9600" counts as eleven and not as a
    // leading 1, and "102" needs no dot. A missing, empty or non-numeric version counts as too
    // old.
    struct Case {
        std::optional<std::string> version;
        bool later;
    } cases[] = {
        {std::nullopt, false}, {"4.72.3110", false}, {"5.00.2314", true},
        {"9.0", true},         {"11.0.9600", true},  {"102", true},
        {"1", false},          {"", false},          {"abc", false},
    };
    for (const Case& c : cases) {
        // Each override replaces the one before it, so no reset is needed between cases.
        platform::OverrideRegistryValue(RegistryRoot::LocalMachine, key, "Version", c.version);
        EXPECT_EQ(IsIE5OrLater(), c.later) << c.version.value_or("(missing)");
    }
    platform::OverrideRegistryValue(RegistryRoot::LocalMachine, key, "version", "6");
    EXPECT_TRUE(IsIE5OrLater()); // value names match without regard to case

    platform::OverrideRegistryValue(RegistryRoot::LocalMachine, key, "Version", "4.0");
    // The override of 4.0 still wins over this new engine version. Once the reset removes it, 605
    // is what gets compared.
    platform::SetEngineVersion("605.1.15"); // as an engine that starts only now
    EXPECT_FALSE(IsIE5OrLater()) << "a value put in the engine's place stays";
    platform::ResetRegistry();
    EXPECT_TRUE(IsIE5OrLater()) << "the engine's version outlives a reset";
}

TEST_F(RegistryTest, TypeNamesCompareExactly) {
    auto root = fresh_folder();
    write_url(root / "Site.url", "http://site.example/");
    std::filesystem::create_directory(root / "Folder");
    ShellIdList site = platform::PathToIdList((root / "Site.url").string());
    ShellIdList folder = platform::PathToIdList((root / "Folder").string());
    EXPECT_TRUE(HasTypeName("Internet Shortcut", site.get()));
    EXPECT_FALSE(HasTypeName("Internet shortcut", site.get()));
    EXPECT_TRUE(HasTypeName("File folder", folder.get()));
    // Binding to the parent gives a folder that takes one-item child lists, whereas the lists made
    // from paths start at the desktop.
    auto parent =
        platform::SHGetDesktopFolder()->BindToObject(platform::PathToIdList(root.string()).get());
    ASSERT_TRUE(parent);
    ShellIdList child =
        MakeIdList({platform::FileSystemFolder::ChildItem(platform::EntryKind::Folder, "Folder")});
    // A real folder counts as a menu folder unless its type name equals the first argument, which
    // is why the second call says no.
    EXPECT_TRUE(IsMenuFolder("Channel Shortcut", *parent, child.get(), folder.get()));
    EXPECT_FALSE(IsMenuFolder("File folder", *parent, child.get(), folder.get()));
    EXPECT_GE(SmallIconIndex(site.get()), 0);
    // The parsing name is the full path with its extension, while the display name drops ".url".
    EXPECT_EQ(ParsingNameOf(*platform::SHGetDesktopFolder(), site.get()),
              (root / "Site.url").string());
    EXPECT_EQ(DisplayNameOf(*platform::SHGetDesktopFolder(), site.get()), "Site");
}

} // namespace
} // namespace testing_support
