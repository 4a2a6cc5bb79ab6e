#pragma once

#include "places/file_info.h"
#include "places/shell_folder.h"

#include <string>

namespace platform {

// A real directory. Its children are its sub-directories (folders), its files and its symlinks
// (both non-folders: a symlink is a link, never a folder, so that no loop can be followed);
// devices, pipes and sockets are not listed. Names that start with "." are hidden.
class FileSystemFolder : public IShellFolder {
public:
    explicit FileSystemFolder(std::string path) : path_(std::move(path)) {}
    std::unique_ptr<IEnumIDList> EnumObjects(unsigned flags) override;

    // The item ID data of a child.
    static std::string ChildItem(EntryKind kind, std::string_view name);

protected:
    std::shared_ptr<IShellFolder> BindToChild(std::string_view item) override;
    std::optional<std::string> ChildName(std::string_view item, unsigned flags) override;
    bool ChildIsFolder(std::string_view item) override;
    int CompareChildren(std::string_view a, std::string_view b) override;
    ItemDescription DescribeChild(std::string_view item) override;
    std::unique_ptr<IShellLink> ChildShellLink(std::string_view item) override;

private:
    std::string child_path(std::string_view name) const;
    std::string path_;
};

} // namespace platform
