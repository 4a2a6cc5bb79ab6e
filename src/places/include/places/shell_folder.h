#pragma once

#include "base/hresult.h"
#include "places/item_id_list.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// Which children EnumObjects lists.
inline constexpr unsigned SHCONTF_FOLDERS = 0x20;
inline constexpr unsigned SHCONTF_NONFOLDERS = 0x40;
inline constexpr unsigned SHCONTF_INCLUDEHIDDEN = 0x80;
// Attribute bits of GetAttributesOf.
inline constexpr unsigned SFGAO_FOLDER = 0x20000000;
// Kinds of display name.
inline constexpr unsigned SHGDN_NORMAL = 0;
inline constexpr unsigned SHGDN_FORPARSING = 0x8000;
// Special folders.
inline constexpr int CSIDL_FAVORITES = 6;
inline constexpr int CSIDL_HISTORY = 34;
// What SHGetFileInfo fills in.
inline constexpr unsigned SHGFI_SMALLICON = 0x1;
inline constexpr unsigned SHGFI_PIDL = 0x8;
inline constexpr unsigned SHGFI_TYPENAME = 0x400;
inline constexpr unsigned SHGFI_SYSICONINDEX = 0x4000;

// Hands out the child lists of a folder, one at a time.
class IEnumIDList {
public:
    virtual ~IEnumIDList() = default;
    // The next child list in shell memory (the caller owns it), or null at the end.
    virtual LPITEMIDLIST Next() = 0;
};

// The info tip of an item.
class IQueryInfo {
public:
    virtual ~IQueryInfo() = default;
    virtual std::optional<std::string> GetInfoTip(unsigned flags) = 0;
};

// A link: a Windows shortcut (.lnk), a symlink or a freedesktop link (.desktop of Type=Link).
// Reading a link never runs anything it names.
class IShellLink {
public:
    virtual ~IShellLink() = default;
    // Reads the link from its file; false when the file is no link.
    virtual bool Load(const std::string& path) = 0;
    // Checks that the target can be found: a local target must be an existing file or folder.
    // Never searches and never shows anything.
    virtual bool Resolve(unsigned flags) = 0;
    // The target: a local path, or a URL where the link holds one.
    virtual std::optional<std::string> GetPath() = 0;
    // The target's absolute item ID list, for a local target.
    virtual ShellIdList GetIDList() = 0;
};

// What the shell says about an item: its type name and the icon names it is shown with.
struct ItemDescription {
    std::string type_name;
    std::string icon; // an icon theme name
};

// A folder of the shell namespace. Lists given to a folder are relative to it; a list of more
// than one item ID is passed on to the sub-folder its first item ID names.
class IShellFolder : public std::enable_shared_from_this<IShellFolder> {
public:
    virtual ~IShellFolder() = default;

    // The children of the kinds the flags ask for; null when the folder cannot be read.
    virtual std::unique_ptr<IEnumIDList> EnumObjects(unsigned flags) = 0;
    // The folder the list names; null when it names no folder.
    std::shared_ptr<IShellFolder> BindToObject(LPCITEMIDLIST list);
    std::optional<std::string> GetDisplayNameOf(LPCITEMIDLIST list, unsigned flags);
    // Clears the bits of `attributes` that the child does not have.
    void GetAttributesOf(LPCITEMIDLIST child, unsigned& attributes);
    // Rule 0 orders by name: folders first, then names as a file manager sorts them. The order is
    // in the low 16 bits of the result, read as a signed number.
    HRESULT CompareIDs(long rule, LPCITEMIDLIST a, LPCITEMIDLIST b);
    // The child's info tip object, or null when it has none.
    std::unique_ptr<IQueryInfo> GetQueryInfo(LPCITEMIDLIST child);
    // The child's link object, or null when it is no link.
    std::unique_ptr<IShellLink> GetShellLink(LPCITEMIDLIST child);
    std::optional<ItemDescription> Describe(LPCITEMIDLIST list);

protected:
    // One child, named by its item ID's data.
    virtual std::shared_ptr<IShellFolder> BindToChild(std::string_view item) = 0;
    virtual std::optional<std::string> ChildName(std::string_view item, unsigned flags) = 0;
    virtual bool ChildIsFolder(std::string_view item) = 0;
    virtual int CompareChildren(std::string_view a, std::string_view b) = 0;
    virtual ItemDescription DescribeChild(std::string_view item) = 0;
    virtual std::unique_ptr<IQueryInfo> ChildQueryInfo(std::string_view) { return nullptr; }
    virtual std::unique_ptr<IShellLink> ChildShellLink(std::string_view) { return nullptr; }
};

// The root of the namespace: the file system's root folder and the History folder.
std::shared_ptr<IShellFolder> SHGetDesktopFolder();
// The absolute list of a special folder, or null for one that does not exist here. Favorites is
// $XDG_DATA_HOME/zelvane/Favorites, created empty when it is missing.
ShellIdList SHGetSpecialFolderLocation(int csidl);
// The path of a file-system item, or none for a virtual one.
std::optional<std::string> SHGetPathFromIDList(LPCITEMIDLIST list);
// The absolute list of a local path.
ShellIdList PathToIdList(const std::string& path);
std::filesystem::path FavoritesDirectory();

struct SHFILEINFO {
    int iIcon = -1;
    std::string szTypeName;
};
// False when the item cannot be described.
bool SHGetFileInfo(LPCITEMIDLIST list, unsigned attributes, SHFILEINFO& info, unsigned flags);

} // namespace platform
