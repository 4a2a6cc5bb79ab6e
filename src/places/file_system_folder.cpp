/*
 * Presents a directory on disk as a shell folder. Each child is a string with one byte for its
 * kind followed by its file name: ChildItem builds it, kind_of and name_of take it apart.
 * EnumObjects hands out such items through DirectoryEnum, and the other methods take them back and
 * join the name to path_ when they need the disk. The kind is the one found during listing and is
 * not checked again later.
 */
#include "places/file_system_folder.h"

#include "places/natural_order.h"
#include "places/shell_links.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>

#include <cstring>

namespace platform {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// Items can come from outside, so a kind byte without a name, or an unknown kind, gives no value.
// Callers use that to reject the item.
std::optional<EntryKind> kind_of(std::string_view item) {
    if (item.size() < 2)
        return std::nullopt;
    switch (item.front()) {
    case static_cast<char>(EntryKind::Folder):
        return EntryKind::Folder;
    case static_cast<char>(EntryKind::File):
        return EntryKind::File;
    case static_cast<char>(EntryKind::Symlink):
        return EntryKind::Symlink;
    default:
        return std::nullopt;
    }
}

// The name after the kind; an item cut short (from outside) has none.
std::string_view name_of(std::string_view item) {
    // The test is needed because substr(1) throws on an empty view.
    return item.empty() ? item : item.substr(1);
}

bool has_suffix(std::string_view name, std::string_view suffix) {
    return name.size() > suffix.size() &&
           g_ascii_strncasecmp(name.data() + name.size() - suffix.size(), suffix.data(),
                               suffix.size()) == 0;
}

// Shortcut files are shown without their extension, as the shell always shows them.
std::string_view shown_name(std::string_view item) {
    std::string_view name = name_of(item);
    // Only files and links lose an extension; a folder named "a.url" is shown in full.
    if (kind_of(item) == EntryKind::Folder)
        return name;
    for (std::string_view suffix : {".url", ".lnk", ".desktop"})
        if (has_suffix(name, suffix))
            return name.substr(0, name.size() - suffix.size());
    return name;
}

// Walks the directory once, in the order readdir gives, without sorting. It owns the open
// directory and closes it when destroyed.
class DirectoryEnum : public IEnumIDList {
public:
    DirectoryEnum(DIR* dir, unsigned flags) : dir_(dir), flags_(flags) {}

    // The caller takes ownership of the returned list. Null ends the walk, and a read error looks
    // the same as the end.
    LPITEMIDLIST Next() override {
        while (dirent* entry = readdir(dir_.get())) {
            std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            if (name.front() == '.' && !(flags_ & SHCONTF_INCLUDEHIDDEN))
                continue;
            std::optional<EntryKind> kind = kind_from(entry);
            // Sockets, devices and entries that vanished meanwhile have no kind and are passed
            // over.
            if (!kind)
                continue;
            // A symlink counts as a non-folder, even if it leads to a directory.
            bool folder = *kind == EntryKind::Folder;
            if ((folder && !(flags_ & SHCONTF_FOLDERS)) ||
                (!folder && !(flags_ & SHCONTF_NONFOLDERS)))
                continue;
            // The name is copied here, as the entry's memory may be reused by the next readdir.
            std::string item = FileSystemFolder::ChildItem(*kind, name);
            return MakeIdList({item}).release();
        }
        return nullptr;
    }

private:
    std::optional<EntryKind> kind_from(const dirent* entry) {
        unsigned char type = entry->d_type;
        // Some file systems do not report the type with the entry, so it is looked up relative to
        // the open directory. Links are not followed, to match what DT_LNK would have said.
        if (type == DT_UNKNOWN) {
            struct stat info {};
            if (fstatat(dirfd(dir_.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                return std::nullopt;
            type = S_ISDIR(info.st_mode)   ? DT_DIR
                   : S_ISREG(info.st_mode) ? DT_REG
                   : S_ISLNK(info.st_mode) ? DT_LNK
                                           : DT_UNKNOWN;
        }
        switch (type) {
        case DT_DIR:
            return EntryKind::Folder;
        case DT_REG:
            return EntryKind::File;
        case DT_LNK:
            return EntryKind::Symlink;
        default:
            return std::nullopt;
        }
    }

    std::unique_ptr<DIR, DirCloser> dir_;
    unsigned flags_;
};

} // namespace

// "a.txt" gives six bytes: the kind, then the five of the name.
std::string FileSystemFolder::ChildItem(EntryKind kind, std::string_view name) {
    std::string item(1, static_cast<char>(kind));
    item += name;
    return item;
}

std::string FileSystemFolder::child_path(std::string_view name) const {
    std::string path = path_;
    // Adds a slash only if needed: "/" and "home" give "/home", "/home" and "a" give "/home/a".
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

// Null means that the directory could not be opened. Otherwise the enumerator takes over the
// handle.
std::unique_ptr<IEnumIDList> FileSystemFolder::EnumObjects(unsigned flags) {
    DIR* dir = opendir(path_.c_str());
    if (!dir)
        return nullptr;
    return std::make_unique<DirectoryEnum>(dir, flags);
}

// Symlinks are not entered, as they carry their own kind.
std::shared_ptr<IShellFolder> FileSystemFolder::BindToChild(std::string_view item) {
    if (kind_of(item) != EntryKind::Folder)
        return nullptr;
    return std::make_shared<FileSystemFolder>(child_path(name_of(item)));
}

std::optional<std::string> FileSystemFolder::ChildName(std::string_view item, unsigned flags) {
    if (!kind_of(item))
        return std::nullopt;
    // The parsing form is the full path with the file name's bytes unchanged. The other form is
    // for display: shortened and made valid UTF-8.
    if (flags & SHGDN_FORPARSING)
        return child_path(name_of(item));
    std::string name(shown_name(item));
    g_autofree char* shown = g_filename_display_name(name.c_str());
    return std::string(shown);
}

bool FileSystemFolder::ChildIsFolder(std::string_view item) {
    return kind_of(item) == EntryKind::Folder;
}

// Folders come before everything else, then shown names decide. "News.lnk" and "News.url" are both
// shown as "News", so the full names settle their order.
int FileSystemFolder::CompareChildren(std::string_view a, std::string_view b) {
    bool folder_a = ChildIsFolder(a);
    bool folder_b = ChildIsFolder(b);
    if (folder_a != folder_b)
        return folder_a ? -1 : 1;
    if (int order = NaturalCompare(shown_name(a), shown_name(b)))
        return order;
    return NaturalCompare(name_of(a), name_of(b));
}

ItemDescription FileSystemFolder::DescribeChild(std::string_view item) {
    std::optional<EntryKind> kind = kind_of(item);
    // An item with no valid kind is described as a file.
    return DescribeEntry(name_of(item), kind.value_or(EntryKind::File));
}

// Returns a link only after it has loaded; folders, bad items and files that fail to load give
// null.
std::unique_ptr<IShellLink> FileSystemFolder::ChildShellLink(std::string_view item) {
    if (!kind_of(item) || ChildIsFolder(item))
        return nullptr;
    auto link = CreateShellLink();
    if (!link->Load(child_path(name_of(item))))
        return nullptr;
    return link;
}

} // namespace platform
