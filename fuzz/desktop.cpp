// Freedesktop links (.desktop files of Type=Link) in a Favorites folder: the link object the
// menus load from the file, which never runs what a file names.

#include "fuzz_check.h"
#include "scratch_folder.h"

#include "base/ini_file.h"
#include "base/small_file.h"
#include "places/shell_links.h"

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::filesystem::path file = scratch().write("Link.desktop", bytes);
    auto link = platform::CreateShellLink();
    bool loaded = link->Load(file.string());
    // A Windows shortcut is the .lnk target's; the shell reads no larger link file.
    if (platform::LooksLikeShellLinkFile(bytes) || size > platform::kSmallFileLimit)
        return 0;
    platform::IniFile entry{std::string(bytes)};
    bool is_link = entry.ReadString("Desktop Entry", "Type") == "Link";
    FUZZ_CHECK(loaded == is_link);
    if (!loaded)
        return 0;
    std::optional<std::string> url = link->GetPath();
    FUZZ_CHECK(url == (entry.ReadString("Desktop Entry", "URL").empty()
                           ? std::nullopt
                           : std::optional(entry.ReadString("Desktop Entry", "URL"))));
    // A link's URL is an address, never a local file the link object stands for.
    FUZZ_CHECK(!link->GetIDList());
    FUZZ_CHECK(link->Resolve(0) == url.has_value());
    return 0;
}
