// Internet shortcut files (.url) in a Favorites folder: the URL as the favorites menu reads it,
// through the shortcut object and through the INI file.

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
    std::filesystem::path file = scratch().write("Favorite.url", bytes);
    platform::InternetShortcut shortcut;
    // The shell reads no larger shortcut file.
    FUZZ_CHECK(shortcut.Load(file.string()) == (size <= platform::kSmallFileLimit));
    const std::string& url = shortcut.GetURL();
    FUZZ_CHECK(url == platform::IniFile::Load(file.string()).ReadString("InternetShortcut", "URL"));
    FUZZ_CHECK(g_utf8_validate(url.data(), static_cast<gssize>(url.size()), nullptr));
    FUZZ_CHECK(url.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
    return 0;
}
