/*
 * Keeps one in-memory copy of the user's settings, backed by a key file in the user's
 * configuration directory. The first settings() call reads the file; a missing or unusable value
 * becomes its default. save_settings() reads the file again, puts the new values over it, writes
 * it, and then replaces the copy in memory. reload_settings() refreshes that copy from disk. The
 * data and cache directories are created on request.
 */
#include "settings.h"

#include "errors.h"

#include <glib.h>

#include <memory>
#include <optional>

namespace platform {
namespace {

constexpr const char* kGroup = "General";

// Empty until the first load or save. Later loads and saves assign into the same object, so a
// reference from settings() stays valid while its contents change.
std::optional<Settings> loaded;

struct KeyFileDeleter {
    void operator()(GKeyFile* f) const { g_key_file_free(f); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileDeleter>;

std::filesystem::path settings_file() {
    return std::filesystem::path(g_get_user_config_dir()) / "zelvane" / "settings.ini";
}

KeyFile open_file() {
    KeyFile file(g_key_file_new());
    // A missing or unreadable file means the defaults.
    g_key_file_load_from_file(file.get(), settings_file().c_str(), G_KEY_FILE_KEEP_COMMENTS,
                              nullptr);
    return file;
}

// An empty value counts as absent, so clearing an entry in the file brings its fallback back.
std::string read_key(GKeyFile* file, const char* key, const char* fallback) {
    g_autofree char* value = g_key_file_get_string(file, kGroup, key, nullptr);
    if (!value || !*value)
        return fallback;
    return value;
}

// Splits at semicolons and trims spaces and tabs: "a.org; ;b.org" gives two items, since the blank
// middle one is dropped.
std::vector<std::string> read_list(GKeyFile* file, const char* key) {
    std::vector<std::string> items;
    std::string text = read_key(file, key, "");
    size_t start = 0;
    // The limit is inclusive so that the scan also ends cleanly on empty text: end becomes size(),
    // and start = end + 1 then passes the limit.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        std::string item = text.substr(start, end - start);
        // For an item of blanks alone the search gives npos, so this erases the whole string; in
        // the next line npos + 1 wraps to 0, which is harmless on an empty string.
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        if (!item.empty())
            items.push_back(item);
        start = end + 1;
    }
    return items;
}

// The reverse of read_list: items must not contain a semicolon themselves, or they come back
// split.
std::string join_list(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items)
        text += (text.empty() ? "" : ";") + item;
    return text;
}

// A missing key, text that is not a number, or a negative value gives the fallback. Zero is kept:
// with fallback 20, -3 reads as 20 and 0 as 0.
int read_days(GKeyFile* file, const char* key, int fallback) {
    g_autoptr(GError) error = nullptr;
    int value = g_key_file_get_integer(file, kGroup, key, &error);
    if (error)
        return fallback;
    return value < 0 ? fallback : value;
}

bool read_bool(GKeyFile* file, const char* key, bool fallback) {
    g_autoptr(GError) error = nullptr;
    gboolean value = g_key_file_get_boolean(file, kGroup, key, &error);
    if (error)
        return fallback;
    return value;
}

Settings load() {
    KeyFile file = open_file();
    Settings s{
        read_key(file.get(), "HomePage", kStartPageAddress),
        read_key(file.get(), "SearchHost", "www.google.com"),
        read_key(file.get(), "InfoAddress", "https://zelvane.org/"),
        read_list(file.get(), "TrustedSites"),
        read_list(file.get(), "RestrictedSites"),
        read_days(file.get(), "HistoryDays", 20),
    };
    s.offline = read_bool(file.get(), "Offline", false);
    return s;
}

// A failure to create the directory is not reported here; it shows when a file in it is used.
std::filesystem::path ensure(std::filesystem::path dir) {
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    return dir;
}

} // namespace

const Settings& settings() {
    if (!loaded)
        loaded = load();
    return *loaded;
}

void reload_settings() {
    loaded = load();
}

void save_settings(const Settings& values) {
    // Starting from the existing file keeps its comments and any keys that are not written below.
    KeyFile file = open_file();
    g_key_file_set_string(file.get(), kGroup, "HomePage", values.home_page.c_str());
    g_key_file_set_string(file.get(), kGroup, "SearchHost", values.search_host.c_str());
    g_key_file_set_string(file.get(), kGroup, "InfoAddress", values.info_address.c_str());
    g_key_file_set_string(file.get(), kGroup, "TrustedSites",
                          join_list(values.trusted_sites).c_str());
    g_key_file_set_string(file.get(), kGroup, "RestrictedSites",
                          join_list(values.restricted_sites).c_str());
    g_key_file_set_integer(file.get(), kGroup, "HistoryDays", values.history_days);
    g_key_file_set_boolean(file.get(), kGroup, "Offline", values.offline);
    auto path = settings_file();
    ensure(path.parent_path());
    g_autoptr(GError) error = nullptr;
    if (!g_key_file_save_to_file(file.get(), path.c_str(), &error))
        throw Error(std::string("The settings could not be saved: ") + error->message);
    // Reached only after a successful write, so a failed save leaves the settings in memory as
    // they were.
    loaded = values;
}

std::filesystem::path data_directory() {
    return ensure(std::filesystem::path(g_get_user_data_dir()) / "zelvane");
}

std::filesystem::path cache_directory() {
    return ensure(std::filesystem::path(g_get_user_cache_dir()) / "zelvane");
}

} // namespace platform
