// Importing a bookmark file (platform::ImportBookmarks) into a Favorites folder of its own. Checks
// that nothing is written outside that folder, that it holds only folders and internet shortcuts
// whose address reads back as written, and that exporting it and importing the export again
// brings every favorite back.

#include "fuzz_check.h"
#include "scratch_folder.h"

#include "base/ini_file.h"
#include "places/bookmark_html.h"

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

bool valid_utf8(const std::string& text) {
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

struct Contents {
    int links = 0;
    int folders = 0;
};

// What an import left in `favorites`: folders and .url files only, each file an internet
// shortcut whose address is read back exactly as it was written.
Contents check_contents(const fs::path& favorites) {
    Contents contents;
    for (const auto& entry : fs::recursive_directory_iterator(favorites)) {
        fs::file_status status = entry.symlink_status();
        if (fs::is_directory(status)) {
            ++contents.folders;
            continue;
        }
        FUZZ_CHECK(fs::is_regular_file(status));
        FUZZ_CHECK(entry.path().extension() == ".url");
        FUZZ_CHECK(valid_utf8(entry.path().filename().string()));
        std::ifstream in(entry.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string head = "[InternetShortcut]\r\nURL=";
        FUZZ_CHECK(text.starts_with(head) && text.ends_with("\r\n"));
        std::string url = text.substr(head.size(), text.size() - head.size() - 2);
        FUZZ_CHECK(!url.empty());
        FUZZ_CHECK(url.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
        FUZZ_CHECK(platform::IniFile(text).ReadString("InternetShortcut", "URL") == url);
        ++contents.links;
    }
    return contents;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view html(reinterpret_cast<const char*>(data), size);
    const fs::path& sandbox = scratch().path();
    const fs::path favorites = sandbox / "Favorites";
    const fs::path again = sandbox / "Again";
    fs::create_directory(favorites);

    platform::BookmarkImport result = platform::ImportBookmarks(html, favorites);
    FUZZ_CHECK(valid_utf8(platform::ImportSummary(result)));
    // Nothing was written beside the folder it imported into.
    for (const auto& entry : fs::directory_iterator(sandbox))
        FUZZ_CHECK(entry.path() == favorites);
    Contents contents = check_contents(favorites);
    FUZZ_CHECK(contents.links == result.added);
    FUZZ_CHECK(contents.folders == result.folders);

    // What an export of it holds comes back in full.
    platform::BookmarkExport exported = platform::ExportBookmarks(favorites);
    FUZZ_CHECK(exported.links == result.added);
    fs::create_directory(again);
    platform::BookmarkImport reimported = platform::ImportBookmarks(exported.html, again);
    FUZZ_CHECK(reimported.added == exported.links);
    FUZZ_CHECK(reimported.skipped == 0);

    fs::remove_all(favorites);
    fs::remove_all(again);
    return 0;
}
