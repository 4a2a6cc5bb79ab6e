/*
 * Names, writes and deletes the files that hold cached copies. A name is the SHA-256 of the
 * address plus an extension drawn from the MIME type, so the same address and type lead to the
 * same file. The index code checks names it reads back with the same test that the folder sweep
 * uses to pass over files of other kinds. The writers return false and fill in the error text when
 * a step fails.
 */
#include "url_cache_files.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace platform::url_cache_files {
namespace {

constexpr std::size_t kHashLength = 64;
// A write in progress: "<final name>.tmp-XXXXXX".
constexpr std::string_view kTemporaryMark = ".tmp-";

// Looks at the first 64 characters only, so longer text passes and the caller checks the rest.
// Uppercase is refused because GLib writes its digests in lowercase.
bool is_hex_hash(std::string_view text) {
    if (text.size() < kHashLength)
        return false;
    for (std::size_t i = 0; i < kHashLength; ++i)
        if (!g_ascii_isxdigit(text[i]) || g_ascii_isupper(text[i]))
            return false;
    return true;
}

bool is_known_extension(std::string_view extension) {
    // Must hold every extension that extension_for can return, "bin" included: a file with another
    // one would be written, but lookups would refuse it and the sweep would leave it behind.
    static constexpr std::array<std::string_view, 12> known{
        "png", "jpg", "gif", "webp", "svg", "ico", "html", "css", "js", "json", "txt", "bin"};
    for (std::string_view e : known)
        if (e == extension)
            return true;
    return false;
}

} // namespace

const char* extension_for(std::string_view mime_type) {
    // "Text/HTML ; charset=utf-8" is cut to "Text/HTML ", loses its space and is lowered to
    // "text/html".
    std::string_view type = mime_type.substr(0, mime_type.find(';'));
    while (!type.empty() && g_ascii_isspace(type.back()))
        type.remove_suffix(1);
    g_autofree char* lower = g_ascii_strdown(type.data(), static_cast<gssize>(type.size()));
    struct Mapping {
        std::string_view type;
        const char* extension;
    };
    static constexpr Mapping mappings[] = {
        {"image/png", "png"},
        {"image/apng", "png"},
        {"image/jpeg", "jpg"},
        {"image/jpg", "jpg"},
        {"image/pjpeg", "jpg"},
        {"image/gif", "gif"},
        {"image/webp", "webp"},
        {"image/svg+xml", "svg"},
        {"image/x-icon", "ico"},
        {"image/vnd.microsoft.icon", "ico"},
        {"text/html", "html"},
        {"application/xhtml+xml", "html"},
        {"text/css", "css"},
        {"text/javascript", "js"},
        {"application/javascript", "js"},
        {"application/x-javascript", "js"},
        {"application/ecmascript", "js"},
        {"text/ecmascript", "js"},
        {"application/json", "json"},
        {"text/json", "json"},
        {"text/plain", "txt"},
    };
    for (const Mapping& m : mappings)
        if (m.type == lower)
            return m.extension;
    return "bin";
}

std::string sha256_hex(const void* data, std::size_t size) {
    g_autoptr(GChecksum) checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, static_cast<const guchar*>(data), static_cast<gssize>(size));
    return g_checksum_get_string(checksum);
}

std::string file_name_for(const std::string& url, std::string_view mime_type) {
    return sha256_hex(url.data(), url.size()) + "." + extension_for(mime_type);
}

bool is_cache_file_name(std::string_view name) {
    // The length test comes before the indexing: 64 digits, a dot and at least one more character.
    // No slash can pass, so the name stays directly inside the folder.
    return is_hex_hash(name) && name.size() > kHashLength + 1 && name[kHashLength] == '.' &&
           is_known_extension(name.substr(kHashLength + 1));
}

namespace {

// Writes all the bytes to the open file and closes it; the failure's errno, or 0.
int write_and_close(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    std::size_t written = 0;
    int failure = 0;
    while (written < size) {
        ssize_t n = write(fd, bytes + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        // A return of zero sets no errno, so it is given one here; a failure of 0 would read as
        // success.
        if (n <= 0) {
            failure = n < 0 ? errno : ENOSPC;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    // Closing can report a write error late, but the first failure is the one kept.
    if (close(fd) != 0 && !failure)
        failure = errno;
    return failure;
}

} // namespace

bool write_whole_file(const std::filesystem::path& file, const void* data, std::size_t size,
                      std::string& error) {
    // The temporary file lies beside the final one, so the rename stays on one filesystem and
    // readers see either the old copy or the new one, whole.
    std::string temporary = file.string() + std::string(kTemporaryMark) + "XXXXXX";
    int fd = g_mkstemp_full(temporary.data(), O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = g_strerror(errno);
        return false;
    }
    int failure = write_and_close(fd, data, size);
    if (!failure && g_rename(temporary.c_str(), file.c_str()) != 0)
        failure = errno;
    if (failure) {
        g_unlink(temporary.c_str());
        error = g_strerror(failure);
        return false;
    }
    return true;
}

bool write_new_file(const std::filesystem::path& file, const void* data, std::size_t size,
                    std::string& error) {
    // O_EXCL keeps an existing file from being overwritten in place; one that is there without an
    // index entry is replaced by rename instead.
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno == EEXIST)
        return write_whole_file(file, data, size, error);
    if (fd < 0) {
        error = g_strerror(errno);
        return false;
    }
    if (int failure = write_and_close(fd, data, size)) {
        // This call created the file, so no older copy is lost with the partial one.
        g_unlink(file.c_str());
        error = g_strerror(failure);
        return false;
    }
    return true;
}

void remove_cache_files(const std::filesystem::path& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        std::string_view own = name;
        // "<hash>.png.tmp-a1B2c3" is judged as "<hash>.png", so leftovers of interrupted writes go
        // too. The index's own name fails the test and stays.
        if (auto mark = own.find(kTemporaryMark); mark != std::string_view::npos)
            own = own.substr(0, mark);
        std::error_code ignored;
        if (is_cache_file_name(own) && entry.is_regular_file(ignored))
            std::filesystem::remove(entry.path(), ignored);
    }
}

} // namespace platform::url_cache_files
