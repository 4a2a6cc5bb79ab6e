#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Favorites in the Netscape bookmark file format that every browser imports and exports: folders
// as <H3> headings over <DL> lists, links as <A HREF>. Titles and addresses are escaped.

struct BookmarkExport {
    std::string html;
    int links = 0;
};
// The Favorites folder as a bookmark file: its folders and the favorites whose address can be
// read (internet shortcuts, and links to local files as file addresses).
BookmarkExport ExportBookmarks(const std::filesystem::path& favorites);

struct BookmarkImport {
    int added = 0;
    int skipped = 0; // links without a usable address, or that could not be written
};
// Adds the bookmarks as internet shortcuts under `favorites`, folders as folders (merged with
// folders of the same name). An existing favorite is never replaced: the new one gets a numbered
// name. A bad entry is skipped and the import goes on.
BookmarkImport ImportBookmarks(std::string_view html, const std::filesystem::path& favorites);

} // namespace platform
