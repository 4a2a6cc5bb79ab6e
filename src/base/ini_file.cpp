/*
 * Looks up values in INI text held in memory. The constructor turns a marked UTF-16LE text into
 * UTF-8 and drops a UTF-8 mark, then each lookup scans the text again from its start and the first
 * matching key wins. A file that cannot be read counts as an empty one, so its lookups give the
 * fallback. The encoding of an unmarked text is settled per value, when ReadString reads it.
 */
#include "base/ini_file.h"

#include "base/small_file.h"

#include <glib.h>

namespace platform {
namespace {

// Line feed is not in the set because Find has already cut the text at line ends.
std::string_view trim(std::string_view text) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The sizes are compared first because a view has no terminating NUL to stop at. Only ASCII
// letters match regardless of case.
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string decoded(std::string text) {
    std::string_view start(text);
    if (start.starts_with("\xEF\xBB\xBF"))
        return text.substr(3);
    if (start.starts_with("\xFF\xFE")) {
        gsize written = 0;
        g_autofree char* utf8 = g_convert(text.data() + 2, static_cast<gssize>(text.size() - 2),
                                          "UTF-8", "UTF-16LE", nullptr, &written, nullptr);
        // A failed conversion leaves an empty text, in which no key is found.
        return utf8 ? std::string(utf8, written) : std::string();
    }
    return text;
}

} // namespace

IniFile::IniFile(std::string text) : text_(decoded(std::move(text))) {}

IniFile IniFile::Load(const std::string& path) {
    return IniFile(ReadSmallFile(path).value_or(std::string()));
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
    std::string_view rest = text_;
    bool in_section = false;
    while (!rest.empty()) {
        // A line ends at a line feed or a carriage return (CR LF, LF and old CR files alike): a
        // value is never more than one line.
        auto end = rest.find_first_of("\r\n");
        std::string_view line = trim(rest.substr(0, end));
        // For CR LF the next round starts at the line feed and sees an empty line, which is
        // skipped.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // A NUL ends the line's text, as it ends a string.
        line = line.substr(0, line.find('\0'));
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            auto close = line.find(']');
            // A header without "]" still ends the section before it. "[ General ]" matches
            // "General".
            in_section = close != std::string_view::npos &&
                         same_name(trim(line.substr(1, close - 1)), section);
            continue;
        }
        // The first "=" splits the line, so "a=b=c" gives "b=c", and "a=" gives an empty string
        // rather than nothing.
        auto equals = line.find('=');
        if (in_section && equals != std::string_view::npos &&
            same_name(trim(line.substr(0, equals)), key))
            return std::string(trim(line.substr(equals + 1)));
    }
    return std::nullopt;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                const std::string& fallback) const {
    std::optional<std::string> found = Find(section, key);
    if (!found)
        return fallback;
    const std::string& value = *found;
    if (g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr))
        return value;
    // Not UTF-8, so the bytes are read as Windows-1252: a lone E9 becomes "é". If that fails too,
    // the fallback is returned.
    gsize written = 0;
    g_autofree char* utf8 = g_convert(value.data(), static_cast<gssize>(value.size()), "UTF-8",
                                      "WINDOWS-1252", nullptr, &written, nullptr);
    return utf8 ? std::string(utf8, written) : fallback;
}

} // namespace platform
