// The INI reader (platform::IniFile) that reads .url files and freedesktop links: any bytes,
// UTF-8, UTF-16 with its mark, Windows-1252. Checks what every value it hands out must be.

#include "fuzz_check.h"

#include "base/ini_file.h"

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::IniFile file(std::string(reinterpret_cast<const char*>(data), size));
    // The names the program asks for, and the same in other case and with blanks.
    const std::pair<std::string_view, std::string_view> names[] = {
        {"InternetShortcut", "URL"}, {"internetshortcut", "url"},  {"Desktop Entry", "Type"},
        {"Desktop Entry", "URL"},    {"General", "HomePage"},      {"", ""},
        {"InternetShortcut", ""},    {" InternetShortcut ", "URL"}};
    for (const auto& [section, key] : names) {
        std::optional<std::string> raw = file.Find(section, key);
        if (raw) {
            // One line's value, trimmed, cut at a NUL.
            FUZZ_CHECK(raw->find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
            FUZZ_CHECK(raw->empty() || (!blank(raw->front()) && !blank(raw->back())));
        }
        std::string value = file.ReadString(section, key, "fallback");
        FUZZ_CHECK(g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr));
        FUZZ_CHECK(raw || value == "fallback");
    }
    return 0;
}
