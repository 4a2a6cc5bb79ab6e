#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// The files of the URL cache, as the cache and its tests see them.
namespace platform::url_cache_files {

// The file extension for a MIME type (parameters and case do not matter): png, jpg, gif, webp,
// svg, ico, html, css, js, json, txt, else bin.
const char* extension_for(std::string_view mime_type);
// "<SHA-256 of the address, hex>.<extension>".
std::string file_name_for(const std::string& url, std::string_view mime_type);
// Whether the name is one that file_name_for makes: nothing else in the folder is the cache's to
// open or remove, whatever an index says.
bool is_cache_file_name(std::string_view name);
// SHA-256 of the bytes, in hex.
std::string sha256_hex(const void* data, std::size_t size);

// Writes the file under a temporary name and renames it into place, so that a reader never sees
// half of it. False with the reason on failure; nothing is left behind then.
bool write_whole_file(const std::filesystem::path& file, const void* data, std::size_t size,
                      std::string& error);
// The same for a file that nothing names yet (no index entry leads to it): written in place when
// no file has the name, which spares the rename (half the cost of a small copy); through a
// temporary file when one has it.
bool write_new_file(const std::filesystem::path& file, const void* data, std::size_t size,
                    std::string& error);
// Removes the cache's own files from the folder (not the index, nor anything else), and the
// temporary files of writes that never finished.
void remove_cache_files(const std::filesystem::path& folder);

} // namespace platform::url_cache_files
