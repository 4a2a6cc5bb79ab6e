#include "engine/address.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>

namespace platform {
namespace {

constexpr std::array kKnownSchemes = {"http", "https", "file",       "about",   "data",
                                      "ftp",  "blob",  "mailto",     "zelvane", "javascript",
                                      "ws",   "wss",   "view-source"};

// The ports of the fetch standard's "bad port" list.
constexpr int kRestrictedPorts[] = {
    1,    7,    9,    11,   13,   15,   17,   19,   20,   21,   22,   23,   25,   37,
    42,   43,   53,   69,   77,   79,   87,   95,   101,  102,  103,  104,  109,  110,
    111,  113,  115,  117,  119,  123,  135,  137,  139,  143,  161,  179,  389,  427,
    465,  512,  513,  514,  515,  526,  530,  531,  532,  540,  548,  554,  556,  563,
    587,  601,  636,  989,  990,  993,  995,  1719, 1720, 1723, 2049, 3659, 4045, 4190,
    5060, 5061, 6000, 6566, 6665, 6666, 6667, 6668, 6669, 6679, 6697, 10080};

// The result points into the caller's text, so it must not outlive it.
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
    // Empty when GLib cannot convert the path, for instance because it is not absolute.
    return uri ? std::string(uri.get()) : std::string();
}

} // namespace

std::string fix_up_address(std::string_view typed) {
    std::string text(trim(typed));
    if (text.empty())
        return text;
    if (text.front() == '/')
        return file_address(text);
    // Dropping only the tilde keeps the slash: "~/a" becomes the home folder followed by "/a".
    if (text.starts_with("~/"))
        return file_address(std::string(g_get_home_dir()) + text.substr(1));
    // The scheme comes back lower-cased and interned: nothing to free.
    const char* scheme = g_uri_peek_scheme(text.c_str());
    auto known = [&](const char* s) { return std::string_view(s) == scheme; };
    if (scheme && std::any_of(kKnownSchemes.begin(), kKnownSchemes.end(), known))
        return text;
    return "http://" + text;
}

std::string address_from_command_line(std::string_view argument) {
    std::string text(argument);
    if (text.empty())
        return text;
    const char* scheme = g_uri_peek_scheme(text.c_str());
    auto known = [&](const char* s) { return std::string_view(s) == scheme; };
    if (scheme && std::any_of(kKnownSchemes.begin(), kKnownSchemes.end(), known))
        return text;
    if (!g_file_test(text.c_str(), G_FILE_TEST_EXISTS))
        return text;
    // A relative name is resolved against the current directory, because a file address needs an
    // absolute path.
    std::unique_ptr<char, decltype(&g_free)> path(g_canonicalize_filename(text.c_str(), nullptr),
                                                  g_free);
    std::string address = file_address(path.get());
    return address.empty() ? text : address;
}

bool is_web_address(const char* address) {
    const char* scheme = address ? g_uri_peek_scheme(address) : nullptr;
    return scheme && (g_str_equal(scheme, "http") || g_str_equal(scheme, "https"));
}

bool is_restricted_port_address(const std::string& address) {
    g_autoptr(GUri) uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri)
        return false;
    const char* scheme = g_uri_get_scheme(uri);
    if (!scheme ||
        (g_ascii_strcasecmp(scheme, "http") != 0 && g_ascii_strcasecmp(scheme, "https") != 0))
        return false;
    const int port = g_uri_get_port(uri);
    // Binary search needs the port table to stay in ascending order. Without an explicit port GLib
    // gives -1, which is not in the table.
    return std::binary_search(std::begin(kRestrictedPorts), std::end(kRestrictedPorts), port);
}

} // namespace platform
