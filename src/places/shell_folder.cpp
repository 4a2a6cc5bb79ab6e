/*
 * Implements the root of the shell namespace and the IShellFolder methods that work on item ID
 * lists. A lookup starts at SHGetDesktopFolder() and binds one item after another through the
 * virtual BindToChild; for names and descriptions the walk stops one item early, and the folder
 * reached answers for the last. PathToIdList and SHGetPathFromIDList translate between local paths
 * and absolute lists without binding folders. The walks begin with shared_from_this(), so a folder
 * must be owned by a shared_ptr.
 */
#include "places/shell_folder.h"

#include "base/settings.h"
#include "places/file_info.h"
#include "places/file_system_folder.h"
#include "places/history_folder.h"

#include <sys/stat.h>

namespace platform {
namespace {

// The first item of an absolute list is one of these two. PathToIdList puts "R" in front, and
// SHGetPathFromIDList accepts no other start.
constexpr std::string_view kFileSystemItem = "R";
constexpr std::string_view kHistoryItem = "H";

// The namespace's root: the file system's root folder, then the History folder.
class DesktopFolder : public IShellFolder {
public:
    std::unique_ptr<IEnumIDList> EnumObjects(unsigned flags) override {
        // Both children are folders, so without SHCONTF_FOLDERS the enumeration is empty from the
        // start.
        struct Roots : IEnumIDList {
            bool folders;
            int next = 0;
            explicit Roots(bool f) : folders(f) {}
            LPITEMIDLIST Next() override {
                if (!folders || next > 1)
                    return nullptr;
                // release() passes ownership to the caller, as Next() promises. The counter gives
                // "R" at 0 and "H" at 1, then the test above ends the list.
                return MakeIdList({next++ == 0 ? kFileSystemItem : kHistoryItem}).release();
            }
        };
        return std::make_unique<Roots>(flags & SHCONTF_FOLDERS);
    }

protected:
    std::shared_ptr<IShellFolder> BindToChild(std::string_view item) override {
        if (item == kFileSystemItem)
            return std::make_shared<FileSystemFolder>("/");
        if (item == kHistoryItem)
            return MakeHistoryFolder();
        return nullptr;
    }
    std::optional<std::string> ChildName(std::string_view item, unsigned flags) override {
        bool parsing = flags & SHGDN_FORPARSING;
        if (item == kFileSystemItem)
            return parsing ? "/" : "File System";
        // The parsing name carries the class identifier under which the registry keeps the History
        // caption.
        if (item == kHistoryItem)
            return parsing ? "::{FF393560-C2A7-11CF-BFF4-444553540000}" : "History";
        return std::nullopt;
    }
    bool ChildIsFolder(std::string_view item) override {
        return item == kFileSystemItem || item == kHistoryItem;
    }
    int CompareChildren(std::string_view a, std::string_view b) override {
        return a == b ? 0 : a == kFileSystemItem ? -1 : 1;
    }
    ItemDescription DescribeChild(std::string_view item) override {
        return {"Folder", item == kFileSystemItem ? "drive-harddisk" : "folder"};
    }
};

} // namespace

// An empty or null list gives the folder itself; the first item that cannot be bound ends the walk
// with null.
std::shared_ptr<IShellFolder> IShellFolder::BindToObject(LPCITEMIDLIST list) {
    std::shared_ptr<IShellFolder> folder = shared_from_this();
    for (std::string_view item : IdListItems(list)) {
        folder = folder->BindToChild(item);
        if (!folder)
            return nullptr;
    }
    return folder;
}

std::optional<std::string> IShellFolder::GetDisplayNameOf(LPCITEMIDLIST list, unsigned flags) {
    std::vector<std::string_view> items = IdListItems(list);
    if (items.empty())
        return std::nullopt;
    std::shared_ptr<IShellFolder> folder = shared_from_this();
    // The last item is not bound, because its parent is what knows its name and it need not be a
    // folder. With three items, items 0 and 1 are bound and the folder reached names item 2.
    for (std::size_t i = 0; i + 1 < items.size() && folder; ++i)
        folder = folder->BindToChild(items[i]);
    return folder ? folder->ChildName(items.back(), flags) : std::nullopt;
}

void IShellFolder::GetAttributesOf(LPCITEMIDLIST child, unsigned& attributes) {
    std::vector<std::string_view> items = IdListItems(child);
    // Bits are only cleared, never set, so the caller passes in the ones it asks about. An empty
    // list loses the folder bit.
    if (items.empty() || !ChildIsFolder(items.front()))
        attributes &= ~SFGAO_FOLDER;
}

HRESULT IShellFolder::CompareIDs(long, LPCITEMIDLIST a, LPCITEMIDLIST b) {
    std::vector<std::string_view> x = IdListItems(a);
    std::vector<std::string_view> y = IdListItems(b);
    int order = 0;
    if (x.empty() || y.empty())
        order = x.empty() == y.empty() ? 0 : x.empty() ? -1 : 1;
    else
        order = CompareChildren(x.front(), y.front());
    // Narrowing to 16 bits keeps a negative order from filling the high bits, which would make the
    // result a failure code. An order of -1 becomes 0x0000FFFF, and its low half read as signed is
    // -1 again.
    auto code = static_cast<std::uint16_t>(static_cast<std::int16_t>(order < 0 ? -1 : order > 0));
    return static_cast<HRESULT>(code);
}

std::unique_ptr<IQueryInfo> IShellFolder::GetQueryInfo(LPCITEMIDLIST child) {
    std::vector<std::string_view> items = IdListItems(child);
    return items.empty() ? nullptr : ChildQueryInfo(items.front());
}

std::unique_ptr<IShellLink> IShellFolder::GetShellLink(LPCITEMIDLIST child) {
    std::vector<std::string_view> items = IdListItems(child);
    return items.empty() ? nullptr : ChildShellLink(items.front());
}

std::optional<ItemDescription> IShellFolder::Describe(LPCITEMIDLIST list) {
    std::vector<std::string_view> items = IdListItems(list);
    // SHGetFileInfo starts at the desktop, where the empty list stands for the desktop itself.
    if (items.empty())
        return ItemDescription{"Desktop", "user-desktop"};
    std::shared_ptr<IShellFolder> folder = shared_from_this();
    for (std::size_t i = 0; i + 1 < items.size() && folder; ++i)
        folder = folder->BindToChild(items[i]);
    if (!folder)
        return std::nullopt;
    return folder->DescribeChild(items.back());
}

std::shared_ptr<IShellFolder> SHGetDesktopFolder() {
    static std::shared_ptr<IShellFolder> desktop = std::make_shared<DesktopFolder>();
    return desktop;
}

std::filesystem::path FavoritesDirectory() {
    std::filesystem::path favorites = data_directory() / "Favorites";
    std::error_code ignored;
    // The path is returned even when the folder could not be created, so callers have to cope with
    // one that is missing.
    std::filesystem::create_directories(favorites, ignored);
    return favorites;
}

ShellIdList PathToIdList(const std::string& path) {
    std::filesystem::path absolute = std::filesystem::path(path).lexically_normal();
    std::vector<std::string> items{std::string(kFileSystemItem)};
    std::filesystem::path so_far = "/";
    for (const auto& part : absolute.relative_path()) {
        // A trailing slash leaves an empty last part, which names nothing.
        if (part.empty())
            continue;
        so_far /= part;
        // A symlinked folder on the way to an item is a folder to pass through.
        struct stat info {};
        // stat follows links, so a link to a folder is a Folder; lstat then finds the remaining
        // links, dangling ones included. A part that does not exist stays a File, so a list can be
        // made for it too.
        EntryKind kind = EntryKind::File;
        if (stat(so_far.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            kind = EntryKind::Folder;
        else if (lstat(so_far.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            kind = EntryKind::Symlink;
        items.push_back(FileSystemFolder::ChildItem(kind, part.string()));
    }
    // The views point into `items`, which must stay unchanged until MakeIdList has copied the
    // bytes.
    std::vector<std::string_view> views(items.begin(), items.end());
    return MakeIdList(views);
}

std::optional<std::string> SHGetPathFromIDList(LPCITEMIDLIST list) {
    std::vector<std::string_view> items = IdListItems(list);
    if (items.empty() || items.front() != kFileSystemItem)
        return std::nullopt;
    std::string path;
    for (std::size_t i = 1; i < items.size(); ++i) {
        // One byte stands before the name in each item, so anything shorter than two bytes has no
        // name and the whole list is refused.
        if (items[i].size() < 2)
            return std::nullopt;
        path += '/';
        path += items[i].substr(1);
    }
    // The list holding only "R" is the root folder, for which the loop adds nothing.
    return path.empty() ? "/" : path;
}

ShellIdList SHGetSpecialFolderLocation(int csidl) {
    switch (csidl) {
    case CSIDL_FAVORITES:
        return PathToIdList(FavoritesDirectory().string());
    case CSIDL_HISTORY:
        return MakeIdList({kHistoryItem});
    default:
        return nullptr;
    }
}

// The list must be absolute, as it is looked up from the desktop. Fields whose flag is not given
// keep the values the caller had in them.
bool SHGetFileInfo(LPCITEMIDLIST list, unsigned, SHFILEINFO& info, unsigned flags) {
    std::optional<ItemDescription> description = SHGetDesktopFolder()->Describe(list);
    if (!description)
        return false;
    if (flags & SHGFI_TYPENAME)
        info.szTypeName = description->type_name;
    if (flags & SHGFI_SYSICONINDEX)
        info.iIcon = SystemSmallImages().IndexOf(description->icon);
    return true;
}

} // namespace platform
