#include "engine/address.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <memory>

namespace platform {
namespace {

constexpr std::array kKnownSchemes = {"http", "https", "file",       "about",   "data",
                                      "ftp",  "blob",  "mailto",     "zelvane", "javascript",
                                      "ws",   "wss",   "view-source"};

std::string_view trim(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string file_address(const std::string& path) {
    std::unique_ptr<char, decltype(&g_free)> uri(g_filename_to_uri(path.c_str(), nullptr, nullptr),
                                                 g_free);
    // The conversion takes absolute paths only; a failure comes out as an empty string.
    return uri ? std::string(uri.get()) : std::string();
}

} // namespace

std::string fix_up_address(std::string_view typed) {
    std::string text(trim(typed));
    if (text.empty())
        return text;
    if (text.front() == '/')
        return file_address(text);
    // Dropping only the tilde keeps the slash: with home /home/u, ~/a.html becomes /home/u/a.html.
    if (text.starts_with("~/"))
        return file_address(std::string(g_get_home_dir()) + text.substr(1));
    // The scheme comes back lower-cased and interned: nothing to free.
    const char* scheme = g_uri_peek_scheme(text.c_str());
    auto known = [&](const char* s) { return std::string_view(s) == scheme; };
    if (scheme && std::any_of(kKnownSchemes.begin(), kKnownSchemes.end(), known))
        return text;
    return "http://" + text;
}

} // namespace platform
