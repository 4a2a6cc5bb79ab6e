// Windows shortcuts (.lnk) in a Favorites folder, in the published binary format: the target path
// from the bytes, and the link object the menus load from the file.

#include "fuzz_check.h"
#include "scratch_folder.h"

#include "base/small_file.h"
#include "places/shell_links.h"

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<std::string> target = platform::ParseShellLinkFile(bytes);
    if (target) {
        FUZZ_CHECK(platform::LooksLikeShellLinkFile(bytes));
        const std::string& text = *target;
        FUZZ_CHECK(!text.empty());
        FUZZ_CHECK(g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr));
    }

    std::filesystem::path file = scratch().write("Shortcut.lnk", bytes);
    auto link = platform::CreateShellLink();
    bool loaded = link->Load(file.string());
    if (platform::LooksLikeShellLinkFile(bytes) && size <= platform::kSmallFileLimit) {
        FUZZ_CHECK(loaded);
        FUZZ_CHECK(link->GetPath() == target);
        // The target's item ID list, as a channel shortcut's URL is found.
        platform::ShellIdList list = link->GetIDList();
        FUZZ_CHECK(!list || (target && target->front() == '/'));
    }
    return 0;
}
