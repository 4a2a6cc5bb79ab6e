#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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
    int folders = 0; // folders made; a folder that existed already is used as it is
    int skipped = 0; // links without a usable address, or that could not be written
    struct Skipped {
        std::string name; // the link's title, or its address when it has none
        std::string reason;
    };
    static constexpr std::size_t kSkippedListed = 10;
    std::vector<Skipped> skipped_entries; // the first kSkippedListed of them
};
// Adds the bookmarks as internet shortcuts under `favorites`, folders as folders (merged with
// folders of the same name). An existing favorite is never replaced: the new one gets a numbered
// name. A bad entry is skipped and the import goes on. A title that is not closed ends where the
// next entry or list begins. Takes time in proportion to the file's size.
BookmarkImport ImportBookmarks(std::string_view html, const std::filesystem::path& favorites);

// What an import did, for the user: how many favorites and folders it added, and which entries
// it skipped and why.
std::string ImportSummary(const BookmarkImport& result);

} // namespace platform
