/*
 * Reads the files that stand for a link to something else: symbolic links, binary shell links,
 * desktop entries of type Link and internet shortcuts. A ShellLink must be loaded first; Load
 * recognises the kind of file and leaves the outcome in one optional target and a flag that marks
 * it as a URL. Resolve, GetPath and GetIDList then answer from those two fields. The binary format
 * is decoded by bounds-checked readers that return nothing when an offset falls outside the data,
 * so a truncated file yields no target.
 */
#include "places/shell_links.h"

#include "base/ini_file.h"
#include "base/small_file.h"

#include <glib.h>
#include <sys/stat.h>

#include <array>
#include <cstring>
#include <filesystem>

namespace platform {
namespace {

// The shell link's class identifier {00021401-0000-0000-C000-000000000046} as it is stored.
constexpr std::array<unsigned char, 16> kShellLinkClsid = {
    0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// Both the length of the fixed header, 76 bytes, and the value its first four bytes must hold.
constexpr std::size_t kHeaderSize = 0x4C;
constexpr std::uint32_t kHasLinkTargetIdList = 0x1;
constexpr std::uint32_t kHasLinkInfo = 0x2;
constexpr std::uint32_t kForceNoLinkInfo = 0x100;
constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x1;

// Reads a little-endian value. The range test subtracts instead of computing at + 4, which could
// wrap around for a huge offset.
std::optional<std::uint32_t> u32(std::string_view bytes, std::size_t at) {
    if (at > bytes.size() || bytes.size() - at < 4)
        return std::nullopt;
    auto b = [&](std::size_t i) {
        // The step through unsigned char matters where char is signed: 0xC0 would otherwise be
        // widened with ones in all higher bits and spoil the OR.
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]));
    };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

std::optional<std::uint16_t> u16(std::string_view bytes, std::size_t at) {
    if (at > bytes.size() || bytes.size() - at < 2)
        return std::nullopt;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// A zero-terminated 8-bit string inside `block`, as UTF-8 (Windows-1252 when it is not UTF-8).
std::optional<std::string> ansi_string(std::string_view block, std::size_t at) {
    if (at >= block.size())
        return std::nullopt;
    auto end = block.find('\0', at);
    // The terminator has to lie inside the block; text running up to its end is rejected, not cut
    // off.
    if (end == std::string_view::npos)
        return std::nullopt;
    std::string_view text = block.substr(at, end - at);
    // UTF-8 is tried first because almost any bytes convert from Windows-1252: C3 A9 is one letter
    // in UTF-8 but would come out as two.
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return std::string(text);
    gsize written = 0;
    g_autofree char* utf8 = g_convert(text.data(), static_cast<gssize>(text.size()), "UTF-8",
                                      "WINDOWS-1252", nullptr, &written, nullptr);
    return utf8 ? std::optional<std::string>(std::string(utf8, written)) : std::nullopt;
}

// A zero-terminated UTF-16LE string inside `block`, as UTF-8.
std::optional<std::string> unicode_string(std::string_view block, std::size_t at) {
    // Looks for a zero 16-bit unit, not a zero byte, since a plain "A" is stored as 41 00.
    // Afterwards end - at is the length in bytes without the terminator.
    std::size_t end = at;
    while (true) {
        auto unit = u16(block, end);
        if (!unit)
            return std::nullopt;
        if (*unit == 0)
            break;
        end += 2;
    }
    gsize written = 0;
    g_autofree char* utf8 = g_convert(block.data() + at, static_cast<gssize>(end - at), "UTF-8",
                                      "UTF-16LE", nullptr, &written, nullptr);
    return utf8 ? std::optional<std::string>(std::string(utf8, written)) : std::nullopt;
}

class ShellLink : public IShellLink {
public:
    // True means that the file is a link of a known kind, not that it leads anywhere: the target
    // may still be empty, which Resolve reports. The fields are cleared first so that a reused
    // object keeps nothing from an earlier file.
    bool Load(const std::string& path) override {
        target_.reset();
        target_is_url_ = false;
        struct stat info {};
        // lstat looks at the link itself; stat would follow it, and a dangling link would fail
        // here.
        if (lstat(path.c_str(), &info) != 0)
            return false;
        if (S_ISLNK(info.st_mode)) {
            // The fully resolved target; a loop or a dangling link has none.
            std::error_code error;
            auto resolved = std::filesystem::canonical(path, error);
            if (!error)
                target_ = resolved.string();
            return true;
        }
        std::optional<std::string> bytes = ReadSmallFile(path);
        if (!bytes)
            return false;
        if (LooksLikeShellLinkFile(*bytes)) {
            target_ = ParseShellLinkFile(*bytes);
            return true;
        }
        IniFile entry(*bytes);
        if (entry.ReadString("Desktop Entry", "Type") == "Link") {
            std::string url = entry.ReadString("Desktop Entry", "URL");
            if (!url.empty())
                target_ = url;
            // Set even when the URL is empty; Resolve and GetIDList check for a missing target
            // first.
            target_is_url_ = true;
            return true;
        }
        return false;
    }

    // A URL counts as resolved without being contacted. A local target must exist at the time of
    // the call and be a regular file or a directory.
    bool Resolve(unsigned) override {
        if (!target_)
            return false;
        if (target_is_url_)
            return true;
        struct stat info {};
        return stat(target_->c_str(), &info) == 0 &&
               (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode));
    }

    std::optional<std::string> GetPath() override { return target_; }

    ShellIdList GetIDList() override {
        // Only absolute local paths have an ID list; a path such as C:\docs read from a shell link
        // gives null.
        if (!target_ || target_is_url_ || target_->empty() || target_->front() != '/')
            return nullptr;
        return PathToIdList(*target_);
    }

private:
    std::optional<std::string> target_;
    bool target_is_url_ = false; // a freedesktop link's URL, not a local path
};

} // namespace

bool InternetShortcut::Load(const std::string& path) {
    std::optional<std::string> bytes = ReadSmallFile(path);
    url_ = bytes ? IniFile(std::move(*bytes)).ReadString("InternetShortcut", "URL") : "";
    // Moving the text out leaves the optional engaged, so this still tells whether the file was
    // read, whatever its URL entry holds.
    return bytes.has_value();
}

std::unique_ptr<IShellLink> CreateShellLink() {
    return std::make_unique<ShellLink>();
}

bool LooksLikeShellLinkFile(std::string_view bytes) {
    // The size test comes first and keeps the comparison of bytes 4 to 19 inside the data.
    return bytes.size() >= kHeaderSize && u32(bytes, 0) == kHeaderSize &&
           std::memcmp(bytes.data() + 4, kShellLinkClsid.data(), kShellLinkClsid.size()) == 0;
}

std::optional<std::string> ParseShellLinkFile(std::string_view bytes) {
    if (!LooksLikeShellLinkFile(bytes))
        return std::nullopt;
    // Needs no check, because the signature test has guaranteed 76 bytes.
    std::uint32_t flags = *u32(bytes, 20);
    std::size_t at = kHeaderSize;
    if (flags & kHasLinkTargetIdList) {
        auto size = u16(bytes, at);
        if (!size)
            return std::nullopt;
        // The stored size leaves out its own two bytes: a list of 10 bytes moves the position from
        // 76 to 88.
        at += 2 + *size;
    }
    if (!(flags & kHasLinkInfo) || (flags & kForceNoLinkInfo))
        return std::nullopt;
    auto info_size = u32(bytes, at);
    auto header_size = u32(bytes, at + 4);
    auto info_flags = u32(bytes, at + 8);
    // The order counts: once the size has been read, the position is within the data and the
    // subtraction cannot wrap. The minimum of 28 bytes covers the offset fields at 16 and 24.
    if (!info_size || !header_size || !info_flags || *info_size < 0x1C ||
        *info_size > bytes.size() - at || *header_size > *info_size)
        return std::nullopt;
    if (!(*info_flags & kVolumeIdAndLocalBasePath))
        return std::nullopt;
    // Offsets in this block count from its start, and the narrowed view keeps strings from running
    // past its end.
    std::string_view info = bytes.substr(at, *info_size);
    std::optional<std::string> base;
    std::optional<std::string> suffix;
    // Newer shortcuts hold the path in UTF-16 as well; it is the exact one.
    if (*header_size >= 0x24) {
        // The UTF-16 offsets at 28 and 32 exist only in a header of at least 36 bytes; an offset
        // of zero means that the string is absent.
        if (auto offset = u32(info, 28); offset && *offset)
            base = unicode_string(info, *offset);
        if (auto offset = u32(info, 32); offset && *offset)
            suffix = unicode_string(info, *offset);
    }
    // Each half falls back to its 8-bit form on its own, so one may come from UTF-16 and the other
    // not.
    if (!base)
        if (auto offset = u32(info, 16))
            base = ansi_string(info, *offset);
    if (!suffix)
        if (auto offset = u32(info, 24))
            suffix = ansi_string(info, *offset);
    if (!base || base->empty())
        return std::nullopt;
    // The halves are joined without a separator: "C:\docs\" and "a.txt" give "C:\docs\a.txt".
    return *base + suffix.value_or("");
}

} // namespace platform
