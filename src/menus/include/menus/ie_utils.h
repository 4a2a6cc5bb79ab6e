#pragma once

#include "places/item_id_list.h"
#include "places/shell_folder.h"

#include <cstddef>
#include <string>

// Free functions over the shell namespace that the favorites and history menus share.
namespace ieutils {

using platform::IShellFolder;
using platform::LPCITEMIDLIST;
using platform::LPITEMIDLIST;
using platform::ShellIdList;
using platform::SHITEMID;

// Whether the engine is of generation 5 or later, by the whole major number of its version.
bool IsIE5OrLater();
// The leading decimal number of a version text; 0 when it starts with no digit.
long MajorVersion(const std::string& version);

std::string UrlFromIniFile(const std::string& path);
std::string UrlFromShortcutObject(const std::string& path);
std::string UrlFromChannelShortcut(IShellFolder& folder, LPCITEMIDLIST child);
std::string LinkTargetPath(const std::string& path);
std::string UrlFromInfoTip(IShellFolder& folder, LPCITEMIDLIST child);
// The part of an info tip after its first line feed (the whole tip without one), trimmed.
std::string UrlOfInfoTip(const std::string& tip);

bool IsFolderItem(IShellFolder& folder, LPCITEMIDLIST child);
bool HasTypeName(const std::string& type_name, LPCITEMIDLIST absolute);
bool IsMenuFolder(const std::string& type_name, IShellFolder& folder, LPCITEMIDLIST child,
                  LPCITEMIDLIST absolute);
int SmallIconIndex(LPCITEMIDLIST absolute);
std::string DisplayNameOf(IShellFolder& folder, LPCITEMIDLIST list);
std::string ParsingNameOf(IShellFolder& folder, LPCITEMIDLIST list);

void* AllocShellMemory(std::size_t size);
void FreeShellMemory(void* block);
const SHITEMID* NextItemId(const SHITEMID* id);
std::size_t IdListSize(LPCITEMIDLIST list);
void StripLastItemId(LPITEMIDLIST list);
ShellIdList CopyIdList(LPCITEMIDLIST list);
ShellIdList ConcatIdLists(LPCITEMIDLIST first, LPCITEMIDLIST second);

} // namespace ieutils
