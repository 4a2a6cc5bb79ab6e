#include "settings.h"

#include <glib.h>

#include <memory>
#include <optional>

namespace platform {
namespace {

std::optional<Settings> loaded;

struct KeyFileDeleter {
    void operator()(GKeyFile* f) const { g_key_file_free(f); }
};

std::string read_key(GKeyFile* file, const char* key, const char* fallback) {
    g_autofree char* value = g_key_file_get_string(file, "General", key, nullptr);
    if (!value || !*value)
        return fallback;
    return value;
}

std::vector<std::string> read_list(GKeyFile* file, const char* key) {
    std::vector<std::string> items;
    std::string text = read_key(file, key, "");
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        std::string item = text.substr(start, end - start);
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        if (!item.empty())
            items.push_back(item);
        start = end + 1;
    }
    return items;
}

int read_days(GKeyFile* file, const char* key, int fallback) {
    GError* error = nullptr;
    int value = g_key_file_get_integer(file, "General", key, &error);
    if (error) {
        g_error_free(error);
        return fallback;
    }
    return value < 0 ? fallback : value;
}

Settings load() {
    std::unique_ptr<GKeyFile, KeyFileDeleter> file(g_key_file_new());
    auto path = std::filesystem::path(g_get_user_config_dir()) / "zelvane" / "settings.ini";
    // A missing or unreadable file means the defaults.
    g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_NONE, nullptr);
    return Settings{
        read_key(file.get(), "HomePage", kStartPageAddress),
        read_key(file.get(), "SearchHost", "www.google.com"),
        read_key(file.get(), "InfoAddress", "https://zelvane.org/"),
        read_list(file.get(), "TrustedSites"),
        read_list(file.get(), "RestrictedSites"),
        read_days(file.get(), "HistoryDays", 20),
    };
}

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

std::filesystem::path data_directory() {
    return ensure(std::filesystem::path(g_get_user_data_dir()) / "zelvane");
}

std::filesystem::path cache_directory() {
    return ensure(std::filesystem::path(g_get_user_cache_dir()) / "zelvane");
}

} // namespace platform
