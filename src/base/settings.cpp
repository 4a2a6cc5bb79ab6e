#include "base/settings.h"

#include "base/errors.h"
#include "base/removal_after_children.h"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>

namespace platform {
namespace {

constexpr const char* kGroup = "General";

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

std::string read_key(GKeyFile* file, const char* key, const char* fallback) {
    g_autofree char* value = g_key_file_get_string(file, kGroup, key, nullptr);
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

std::string join_list(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items)
        text += (text.empty() ? "" : ";") + item;
    return text;
}

int read_non_negative(GKeyFile* file, const char* key, int fallback) {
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
        read_non_negative(file.get(), "HistoryDays", 20),
    };
    s.url_cache_mb = read_non_negative(file.get(), "UrlCacheMB", 512);
    s.offline = read_bool(file.get(), "Offline", false);
    s.hang_bound_ms = read_non_negative(file.get(), "HangBoundMs", kDefaultHangBoundMs);
    if (s.hang_bound_ms < kLeastHangBoundMs)
        s.hang_bound_ms = kDefaultHangBoundMs;
    return s;
}

std::filesystem::path ensure(std::filesystem::path dir) {
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    return dir;
}

// Why the folder cannot be ours to write in (made when missing), or nothing when it can.
std::optional<std::string> folder_problem(const std::filesystem::path& dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (!std::filesystem::is_directory(dir))
        return error ? error.message() : std::string("it is not a folder");
    if (access(dir.c_str(), R_OK | W_OK | X_OK) != 0)
        return std::string(g_strerror(errno));
    return std::nullopt;
}

// A folder for this session that only this user may enter, named in the one warning given;
// nothing when none can be made.
std::optional<std::filesystem::path>
replacement_folder(const std::filesystem::path& dir, const char* what, const std::string& problem) {
    std::string pattern = std::string("zelvane-") + what + "-XXXXXX";
    g_autoptr(GError) error = nullptr;
    g_autofree char* made = g_dir_make_tmp(pattern.c_str(), &error);
    if (!made) {
        g_warning("The %s folder %s cannot be used (%s), nor a temporary one (%s)", what,
                  dir.c_str(), problem.c_str(), error->message);
        return std::nullopt;
    }
    g_warning("The %s folder %s cannot be used (%s); this session keeps its %s in %s", what,
              dir.c_str(), problem.c_str(), what, made);
    return std::filesystem::path(made);
}

// The folder used for the rest of the session in place of one that could not be used. The
// cache's goes when the program ends: nobody would find its copies again, and what the user
// browsed is not left in the temporary folder.
class Replacement {
public:
    Replacement(const std::filesystem::path& dir, const char* what, const std::string& problem)
        : made_(replacement_folder(dir, what, problem)), folder_(made_.value_or(dir)),
          remove_at_exit_(made_ && std::string_view(what) == "cache") {}
    ~Replacement() {
        // The engine's network process may still write its cache there after the program ended.
        if (remove_at_exit_)
            remove_folder_now_and_after_children(*made_);
    }
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    bool made() const { return made_.has_value(); }

private:
    std::optional<std::filesystem::path> made_;
    std::filesystem::path folder_; // the one made, or the unusable one when none could be
    bool remove_at_exit_;
};

// The folder itself while it can be used; once it could not, its replacement for the rest of
// the session, so that nothing is spread over two places.
std::filesystem::path usable_folder(const std::filesystem::path& dir, const char* what,
                                    std::optional<Replacement>& replacement) {
    if (!replacement) {
        auto problem = folder_problem(dir);
        if (!problem)
            return dir;
        replacement.emplace(dir, what, *problem);
    }
    return ensure(replacement->folder());
}

// The base folder that the environment variable names, or its default under HOME, read without
// GLib, which keeps the first answer it gives.
std::filesystem::path base_folder(const char* variable, const char* fallback) {
    const char* value = g_getenv(variable);
    if (value && g_path_is_absolute(value))
        return value;
    return std::filesystem::path(g_get_home_dir()) / fallback;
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
    KeyFile file = open_file();
    g_key_file_set_string(file.get(), kGroup, "HomePage", values.home_page.c_str());
    g_key_file_set_string(file.get(), kGroup, "SearchHost", values.search_host.c_str());
    g_key_file_set_string(file.get(), kGroup, "InfoAddress", values.info_address.c_str());
    g_key_file_set_string(file.get(), kGroup, "TrustedSites",
                          join_list(values.trusted_sites).c_str());
    g_key_file_set_string(file.get(), kGroup, "RestrictedSites",
                          join_list(values.restricted_sites).c_str());
    g_key_file_set_integer(file.get(), kGroup, "HistoryDays", values.history_days);
    g_key_file_set_integer(file.get(), kGroup, "UrlCacheMB", values.url_cache_mb);
    g_key_file_set_boolean(file.get(), kGroup, "Offline", values.offline);
    g_key_file_set_integer(file.get(), kGroup, "HangBoundMs", values.hang_bound_ms);
    auto path = settings_file();
    ensure(path.parent_path());
    g_autoptr(GError) error = nullptr;
    if (!g_key_file_save_to_file(file.get(), path.c_str(), &error))
        throw Error(std::string("The settings could not be saved: ") + error->message);
    loaded = values;
}

std::filesystem::path data_directory() {
    static std::optional<Replacement> replacement;
    return usable_folder(std::filesystem::path(g_get_user_data_dir()) / "zelvane", "data",
                         replacement);
}

std::filesystem::path cache_directory() {
    // Made before the URL cache that uses it, so removed after it has written its last copy.
    static std::optional<Replacement> replacement;
    return usable_folder(std::filesystem::path(g_get_user_cache_dir()) / "zelvane", "cache",
                         replacement);
}

void use_usable_base_folders() {
    struct Base {
        const char* variable;
        const char* fallback;
        const char* what;
        std::optional<Replacement>& replacement;
    };
    static std::optional<Replacement> cache;
    static std::optional<Replacement> data;
    for (const Base& base : {Base{"XDG_CACHE_HOME", ".cache", "cache", cache},
                             Base{"XDG_DATA_HOME", ".local/share", "data", data}}) {
        if (base.replacement)
            continue;
        std::filesystem::path dir = base_folder(base.variable, base.fallback);
        auto problem = folder_problem(dir);
        if (!problem)
            continue;
        base.replacement.emplace(dir, base.what, *problem);
        if (base.replacement->made())
            g_setenv(base.variable, base.replacement->folder().c_str(), TRUE);
    }
}

} // namespace platform
