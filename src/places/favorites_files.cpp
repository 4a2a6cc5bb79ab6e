/*
 * Stores favorites as ordinary files and folders, and lists, names, writes, renames, moves and
 * deletes them. Names given for a new folder or a rename pass through FavoriteFileName before they
 * become part of a path. Moves to a new place go through rename_no_replace, so a taken name is
 * reported instead of overwritten; saving with replace set is the exception. No state is kept
 * between calls: the disk is read afresh each time. Failures leave as Error, while a taken name
 * when saving comes back as WriteResult::Exists.
 */
#include "places/favorites_files.h"

#include "base/errors.h"
#include "places/natural_order.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <glib.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// Counted in bytes, not characters. It leaves room for an extension added after the cut: 200 plus
// the 8 bytes of ".desktop" is 208, below the usual 255-byte limit for a file name on Linux.
constexpr std::size_t kLongestName = 200;
constexpr int kDeepestFolder = 16;

// The result is a view into the caller's text with its own letter case, so "News.URL" gives
// ".URL". The text must outlive it. A name that is nothing but ".url" has no extension, which
// keeps display_name from cutting it down to nothing.
std::string_view shortcut_extension(std::string_view name) {
    for (std::string_view suffix : {".url", ".lnk", ".desktop"})
        if (name.size() > suffix.size() &&
            g_ascii_strncasecmp(name.data() + name.size() - suffix.size(), suffix.data(),
                                suffix.size()) == 0)
            return name.substr(name.size() - suffix.size());
    return {};
}

[[noreturn]] void fail(const std::string& what, int error) {
    throw Error(what + ": " + std::strerror(error));
}

// Renames without ever replacing what is at the destination.
bool rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    // The kernel checks for the name and renames in one step, so no other program can create the
    // destination in between.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    // These two errors mean that the flag is not supported here and lead to the hard link below;
    // other errors are final.
    if (errno != EINVAL && errno != ENOSYS)
        fail("Cannot move " + from.filename().string(), errno);
    // A file system without the flag: a hard link fails when the name is taken.
    if (link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST)
            return false;
        fail("Cannot move " + from.filename().string(), errno);
    }
    // After the link both names lead to the same file, so dropping the old one completes the move.
    unlink(from.c_str());
    return true;
}

// The name an item is shown with: a favorite file's without its extension.
std::string display_name(const std::string& file_name, bool is_folder) {
    // Folders keep their whole name, even one ending in ".url". The result is valid UTF-8 for
    // showing and may differ from the bytes on disk, so it must not be used to build a path.
    std::string name = file_name;
    if (!is_folder)
        name.resize(name.size() - shortcut_extension(name).size());
    g_autofree char* shown = g_filename_display_name(name.c_str());
    return shown;
}

// Adds each folder before its own subfolders, in the order ListFavorites sorts them. Links to
// folders are not among the listed folders, so a link pointing back up cannot cause a loop. The
// root is depth 0, and folders at depth 16 are still listed.
void collect_folders(const std::filesystem::path& folder, int depth,
                     std::vector<std::filesystem::path>& into) {
    if (depth > kDeepestFolder)
        return;
    for (const auto& child : ListFavorites(folder).folders) {
        into.push_back(child);
        collect_folders(child, depth + 1, into);
    }
}

} // namespace

// Turns text into one usable path component, never an empty one. For example " ..News/Today "
// first becomes " ..News Today ", then loses its outer spaces and leading dots to give "News
// Today".
std::string FavoriteFileName(const std::string& name) {
    std::string cleaned;
    // NUL is below 0x20 and becomes a space too, so the c_str calls below see the whole name. The
    // cast keeps UTF-8 bytes from 0x80 up from counting as negative.
    for (char c : name)
        cleaned += (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
    // Leading dots go because ListFavorites skips names that start with one; this also rules out
    // "." and "..". Trailing dots stay.
    std::size_t start = cleaned.find_first_not_of(" .");
    std::size_t end = cleaned.find_last_not_of(' ');
    cleaned = start == std::string::npos ? "" : cleaned.substr(start, end - start + 1);
    if (cleaned.size() > kLongestName) {
        // Cut on a character boundary.
        const char* cut =
            g_utf8_find_prev_char(cleaned.c_str(), cleaned.c_str() + kLongestName + 1);
        // The search starts at byte 200 and steps back to the start of a character. If a two-byte
        // character fills bytes 199 and 200, the name is cut to 199 bytes. Without any such start
        // the cut is at 200.
        cleaned.resize(cut ? static_cast<std::size_t>(cut - cleaned.c_str()) : kLongestName);
    }
    if (!g_utf8_validate(cleaned.data(), static_cast<gssize>(cleaned.size()), nullptr)) {
        g_autofree char* valid =
            g_utf8_make_valid(cleaned.data(), static_cast<gssize>(cleaned.size()));
        cleaned = valid;
    }
    return cleaned.empty() ? "Untitled" : cleaned;
}

// Writes a temporary file first and then renames it, so the final name never shows a half-written
// favorite. With replace unset, a taken name leaves the existing file alone and returns Exists.
WriteResult WriteInternetShortcut(const std::filesystem::path& file, const std::string& url,
                                  bool replace) {
    // A line break in the address would start a line of its own in the file.
    std::string address;
    for (char c : url)
        if (c != '\r' && c != '\n')
            address += c;
    std::string text = "[InternetShortcut]\r\nURL=" + address + "\r\n";
    // It must be in the same folder, as a rename works only within one file system. The leading
    // dot hides it from ListFavorites.
    std::string temporary = (file.parent_path() / ".favorite-XXXXXX").string();
    // The call fills in the X characters in place, so afterwards the string holds the real name.
    int fd = g_mkstemp_full(temporary.data(), O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("Cannot save the favorite in " + file.parent_path().string(), errno);
    // A short write counts as a failure. The data is flushed before the rename, so the new name is
    // not put on contents still waiting to be written.
    bool written =
        write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    // Kept now because close and unlink may change errno.
    int error = errno;
    close(fd);
    if (!written) {
        unlink(temporary.c_str());
        fail("Cannot save the favorite " + file.filename().string(), error);
    }
    try {
        if (replace) {
            if (rename(temporary.c_str(), file.c_str()) != 0)
                fail("Cannot save the favorite " + file.filename().string(), errno);
        } else if (!rename_no_replace(temporary, file)) {
            // The temporary file is still there when the name was taken, and this return does not
            // pass through the catch below.
            unlink(temporary.c_str());
            return WriteResult::Exists;
        }
    } catch (...) {
        unlink(temporary.c_str());
        throw;
    }
    return WriteResult::Written;
}

// Returns folders and favorites apart, each sorted by shown name. Hidden names are left out, and a
// folder that cannot be opened gives two empty lists.
FavoritesListing ListFavorites(const std::filesystem::path& folder) {
    // Each item's shown name, made once: sorting thousands of favorites compares each many times.
    using Named = std::pair<std::string, std::filesystem::path>;
    std::vector<Named> folders;
    std::vector<Named> favorites;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        std::error_code ignored;
        if (name.empty() || name.front() == '.')
            continue;
        // is_directory follows links, so the link test is needed too. A link counts as a favorite
        // whether it leads to a file, a folder or nothing; sockets and devices are dropped.
        bool link = entry.is_symlink(ignored);
        if (entry.is_directory(ignored) && !link)
            folders.emplace_back(display_name(name, true), entry.path());
        else if (entry.is_regular_file(ignored) || link)
            favorites.emplace_back(display_name(name, false), entry.path());
    }
    auto sorted = [](std::vector<Named>& items) {
        std::sort(items.begin(), items.end(), [](const Named& a, const Named& b) {
            return NaturalCompare(a.first, b.first) < 0;
        });
        std::vector<std::filesystem::path> paths;
        paths.reserve(items.size());
        for (Named& item : items)
            paths.push_back(std::move(item.second));
        return paths;
    };
    return {sorted(folders), sorted(favorites)};
}

// The root itself is not in the result.
std::vector<std::filesystem::path> FavoriteFolders(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> folders;
    collect_folders(root, 0, folders);
    return folders;
}

std::filesystem::path CreateFavoritesFolder(const std::filesystem::path& parent,
                                            const std::string& name) {
    std::filesystem::path folder = parent / FavoriteFileName(name);
    // mkdir itself reports a taken name, so no earlier check is needed. It makes one level only:
    // the parent must exist.
    if (mkdir(folder.c_str(), 0755) != 0) {
        if (errno == EEXIST)
            throw Error("\"" + folder.filename().string() + "\" already exists.");
        fail("Cannot create the folder " + folder.filename().string(), errno);
    }
    return folder;
}

// Keeps a favorite's extension, which the shown name lacks: "News.url" renamed to "Sport" becomes
// "Sport.url".
std::filesystem::path RenameFavorite(const std::filesystem::path& item, const std::string& name) {
    std::string extension(shortcut_extension(item.filename().string()));
    struct stat info {};
    // lstat looks at the link itself, so a link to a folder is treated as a favorite and keeps its
    // extension.
    if (lstat(item.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        extension.clear();
    std::filesystem::path renamed = item.parent_path() / (FavoriteFileName(name) + extension);
    // Without this an unchanged name would be reported as taken, by the item itself.
    if (renamed == item)
        return item;
    if (!rename_no_replace(item, renamed))
        throw Error("\"" + renamed.filename().string() + "\" already exists.");
    return renamed;
}

std::filesystem::path MoveFavorite(const std::filesystem::path& item,
                                   const std::filesystem::path& folder) {
    std::filesystem::path moved = folder / item.filename();
    if (moved == item)
        return item;
    // The slash at the end limits the match to whole components: moving "/f/a" into "/f/a/b" is
    // refused, into "/f/ab" is not. Paths are compared as text, without resolving links.
    std::string from = item.lexically_normal().string() + "/";
    if (folder.lexically_normal().string().rfind(from, 0) == 0)
        throw Error("A folder cannot be moved into itself.");
    if (!rename_no_replace(item, moved))
        throw Error("\"" + moved.filename().string() + "\" already exists in " +
                    folder.filename().string() + ".");
    return moved;
}

// False means that this place has no trash and the item is still there; other failures throw.
bool TrashFavorite(const std::filesystem::path& item) {
    g_autoptr(GFile) file = g_file_new_for_path(item.c_str());
    g_autoptr(GError) error = nullptr;
    if (g_file_trash(file, nullptr, &error))
        return true;
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED))
        return false;
    throw Error("Cannot delete " + item.filename().string() + ": " + error->message);
}

// Removes a folder with all its contents. An item that is already gone is no error.
void DeleteFavoritePermanently(const std::filesystem::path& item) {
    std::error_code error;
    // remove_all deletes symlinks themselves, never what they point to.
    std::filesystem::remove_all(item, error);
    if (error)
        throw Error("Cannot delete " + item.filename().string() + ": " + error.message());
}

// An item that cannot be examined is named as a file, so its shortcut extension is dropped.
std::string FavoriteDisplayName(const std::filesystem::path& item) {
    struct stat info {};
    return display_name(item.filename().string(),
                        lstat(item.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

} // namespace platform
