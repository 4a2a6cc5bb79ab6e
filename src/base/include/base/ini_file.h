#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Reads INI text as Windows does for shortcut files: section and key names without regard to
// case, blanks around names and values dropped, the first occurrence of a key wins, a value may
// hold "=", lines starting with ";" are comments. Lines end at CR, LF or both. A UTF-8 byte order
// mark is skipped and UTF-16 text (with its mark) is read too.
class IniFile {
public:
    explicit IniFile(std::string text);
    // The file's text, or an empty file when it cannot be read (see ReadSmallFile).
    static IniFile Load(const std::string& path);

    // The raw value, or none when the section or the key is missing.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;
    // The value as UTF-8 (text that is not UTF-8 is read as Windows-1252, the code page such
    // files are written in), or the default.
    std::string ReadString(std::string_view section, std::string_view key,
                           const std::string& fallback = {}) const;

private:
    std::string text_;
};

} // namespace platform
