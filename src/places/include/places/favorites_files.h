#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// The file name a favorite of this name gets (without its extension): no "/" or control
// characters, no leading dots (which would hide it), not over-long; "Untitled" when nothing is
// left.
std::string FavoriteFileName(const std::string& name);

enum class WriteResult { Written, Exists };
// Writes an internet shortcut (.url, readable by Windows too) for the URL at once: a reader sees
// the old file or the new one, never a part. An existing file is replaced only when `replace` is
// true; otherwise the answer is Exists and nothing changes. Throws Error when it cannot write.
WriteResult WriteInternetShortcut(const std::filesystem::path& file, const std::string& url,
                                  bool replace);

// The folders below `root` (sub-folders of sub-folders too, not through symlinks, hidden ones
// left out), each after its parent, siblings in name order. `root` itself is not listed.
std::vector<std::filesystem::path> FavoriteFolders(const std::filesystem::path& root);

// What a favorites folder holds, each list in the order shown (names compared naturally): its
// folders, and its favorites (files and symlinks; a symlink to a folder is a favorite, never
// followed). Hidden names are left out; an unreadable folder holds nothing.
struct FavoritesListing {
    std::vector<std::filesystem::path> folders;
    std::vector<std::filesystem::path> favorites;
};
FavoritesListing ListFavorites(const std::filesystem::path& folder);

// The changes Organize Favorites makes. Each refuses to overwrite anything and throws Error
// with a message for the user when it cannot be done.
std::filesystem::path CreateFavoritesFolder(const std::filesystem::path& parent,
                                            const std::string& name);
// A favorite keeps its extension; the new name is the one shown.
std::filesystem::path RenameFavorite(const std::filesystem::path& item, const std::string& name);
std::filesystem::path MoveFavorite(const std::filesystem::path& item,
                                   const std::filesystem::path& folder);
// Moves the item to the desktop's trash; false when the trash cannot take it (then
// DeleteFavoritePermanently is the way, after asking the user).
bool TrashFavorite(const std::filesystem::path& item);
void DeleteFavoritePermanently(const std::filesystem::path& item);

// The name a favorite file is shown with: without .url, .lnk or .desktop.
std::string FavoriteDisplayName(const std::filesystem::path& item);

} // namespace platform
