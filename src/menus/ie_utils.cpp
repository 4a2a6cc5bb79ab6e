/*
 * Helpers that read shortcuts, names, icons and version data from the shell, and that measure,
 * copy, join and shorten item id lists. Failed lookups mostly come back as empty strings, false or
 * -1 rather than as errors. An id list is a run of items, each starting with its own byte count,
 * closed by a two-byte zero count; the list functions walk those counts and rely on that end mark.
 * New lists come from the shell allocator and are handed over as ShellIdList.
 */
#include "menus/ie_utils.h"

#include "base/ini_file.h"
#include "places/registry.h"
#include "places/shell_links.h"

#include <climits>
#include <cstring>

namespace ieutils {

using namespace platform;

// Reads leading digits and stops at the first other character: "5.50" gives 5, and text without
// leading digits gives 0.
long MajorVersion(const std::string& version) {
    long major = 0;
    for (char c : version) {
        if (c < '0' || c > '9')
            break;
        major = major > LONG_MAX / 10 ? LONG_MAX : major * 10 + (c - '0');
    }
    return major;
}

bool IsIE5OrLater() {
    // A missing key or value leaves "0", which counts as older than 5.
    std::string version = "0";
    if (auto key = RegistryKey::OpenReadOnly(RegistryRoot::LocalMachine,
                                             "Software\\Microsoft\\Internet Explorer"))
        if (key->ValueExists("Version"))
            version = key->ReadString("Version");
    return MajorVersion(version) > 4;
}

std::string UrlFromIniFile(const std::string& path) {
    return IniFile::Load(path).ReadString("InternetShortcut", "URL", "");
}

std::string UrlFromShortcutObject(const std::string& path) {
    InternetShortcut shortcut;
    shortcut.Load(path);
    return shortcut.GetURL();
}

std::string UrlFromChannelShortcut(IShellFolder& folder, LPCITEMIDLIST child) {
    std::unique_ptr<IShellLink> link = folder.GetShellLink(child);
    if (!link)
        return {};
    ShellIdList target = link->GetIDList();
    if (!target)
        return {};
    // The target list starts at the desktop, so the desktop folder has to name it, not the folder
    // holding the shortcut.
    return DisplayNameOf(*SHGetDesktopFolder(), target.get());
}

std::string LinkTargetPath(const std::string& path) {
    std::unique_ptr<IShellLink> link = CreateShellLink();
    if (!link->Load(path) || !link->Resolve(0))
        return {};
    std::string target = link->GetPath().value_or("");
    // Cuts the path at an embedded NUL; without one, find gives npos and the whole string is kept.
    return target.substr(0, target.find('\0'));
}

// Takes what follows the first line feed and trims both ends: "Title\n address " gives "address".
// A tip of one line is used whole.
std::string UrlOfInfoTip(const std::string& tip) {
    auto feed = tip.find('\n');
    std::string rest = feed == std::string::npos ? tip : tip.substr(feed + 1);
    // The cast matters where char is signed: bytes of 128 and above would be negative and pass for
    // blanks, eating into UTF-8 text.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    std::size_t start = 0;
    std::size_t end = rest.size();
    while (start < end && blank(rest[start]))
        ++start;
    while (end > start && blank(rest[end - 1]))
        --end;
    return rest.substr(start, end - start);
}

std::string UrlFromInfoTip(IShellFolder& folder, LPCITEMIDLIST child) {
    std::string tip;
    if (std::unique_ptr<IQueryInfo> info = folder.GetQueryInfo(child))
        tip = info->GetInfoTip(0).value_or("");
    return UrlOfInfoTip(tip);
}

bool IsFolderItem(IShellFolder& folder, LPCITEMIDLIST child) {
    // The mask goes in as the question and comes back as the answer, so it must be set before the
    // call.
    unsigned attributes = SFGAO_FOLDER;
    folder.GetAttributesOf(child, attributes);
    return attributes & SFGAO_FOLDER;
}

bool HasTypeName(const std::string& type_name, LPCITEMIDLIST absolute) {
    SHFILEINFO info;
    if (!SHGetFileInfo(absolute, 0, info, SHGFI_TYPENAME | SHGFI_PIDL))
        return false;
    return info.szTypeName == type_name;
}

// A folder whose type name matches is treated as a link, so a channel gets no sub-menu.
bool IsMenuFolder(const std::string& type_name, IShellFolder& folder, LPCITEMIDLIST child,
                  LPCITEMIDLIST absolute) {
    if (!IsFolderItem(folder, child))
        return false;
    return !HasTypeName(type_name, absolute);
}

int SmallIconIndex(LPCITEMIDLIST absolute) {
    SHFILEINFO info;
    if (!SHGetFileInfo(absolute, 0, info, SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON))
        return -1;
    return info.iIcon;
}

std::string DisplayNameOf(IShellFolder& folder, LPCITEMIDLIST list) {
    return folder.GetDisplayNameOf(list, SHGDN_NORMAL).value_or("");
}

std::string ParsingNameOf(IShellFolder& folder, LPCITEMIDLIST list) {
    return folder.GetDisplayNameOf(list, SHGDN_FORPARSING).value_or("");
}

void* AllocShellMemory(std::size_t size) {
    void* block = SHGetMalloc().Alloc(size);
    if (block)
        std::memset(block, 0, size);
    return block;
}

void FreeShellMemory(void* block) {
    if (block)
        SHGetMalloc().Free(block);
}

const SHITEMID* NextItemId(const SHITEMID* id) {
    return reinterpret_cast<const SHITEMID*>(reinterpret_cast<const unsigned char*>(id) +
                                             ItemIdCount(id));
}

std::size_t IdListSize(LPCITEMIDLIST list) {
    if (!list)
        return 0;
    // Starts at 2 for the end mark. Items of 14 and 20 bytes give 36; a null list gives 0, not 2.
    std::size_t size = 2;
    for (const SHITEMID* id = &list->mkid; ItemIdCount(id) != 0; id = NextItemId(id))
        size += ItemIdCount(id);
    return size;
}

void StripLastItemId(LPITEMIDLIST list) {
    if (!list)
        return;
    SHITEMID* last = nullptr;
    for (SHITEMID* id = &list->mkid; ItemIdCount(id) != 0;
         id = const_cast<SHITEMID*>(NextItemId(id)))
        last = id;
    // Zeroing the count turns the last item into the end mark. Items of 14 and 20 bytes then
    // measure 16, though the block keeps its size. A list without items is left alone.
    if (last)
        last->cb[0] = last->cb[1] = 0;
}

ShellIdList CopyIdList(LPCITEMIDLIST list) {
    std::size_t size = IdListSize(list);
    void* block = AllocShellMemory(size);
    if (block)
        std::memcpy(block, list, size);
    return ShellIdList(static_cast<LPITEMIDLIST>(block));
}

ShellIdList ConcatIdLists(LPCITEMIDLIST first, LPCITEMIDLIST second) {
    // A missing second list counts as an empty one, so that the result always ends.
    static const unsigned char empty[2] = {0, 0};
    if (!second)
        second = reinterpret_cast<LPCITEMIDLIST>(empty);
    // Drops the first list's end mark so that the walk runs on into the second. Lists of 36 and 12
    // bytes join into 34 + 12 = 46.
    std::size_t first_part = first ? IdListSize(first) - 2 : 0;
    std::size_t second_part = IdListSize(second);
    void* block = AllocShellMemory(first_part + second_part);
    if (!block)
        return nullptr;
    if (first)
        std::memcpy(block, first, first_part);
    std::memcpy(static_cast<unsigned char*>(block) + first_part, second, second_part);
    return ShellIdList(static_cast<LPITEMIDLIST>(block));
}

} // namespace ieutils
