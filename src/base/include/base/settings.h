#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

inline constexpr int kDefaultHangBoundMs = 3000;
// Below this a live page under load would pass for a hung one.
inline constexpr int kLeastHangBoundMs = 100;

// The program's own settings, kept in $XDG_CONFIG_HOME/zelvane/settings.ini ([General] keys);
// every key has a default, so the file is optional.
struct Settings {
    std::string home_page;    // HomePage: where GoHome goes and the address bar starts
    std::string search_host;  // SearchHost: the web search service's host
    std::string info_address; // InfoAddress: the address named in the "?" message
    // TrustedSites, RestrictedSites: host names separated by ";"; a name also covers its
    // sub-domains. Empty by default.
    std::vector<std::string> trusted_sites;
    std::vector<std::string> restricted_sites;
    int history_days = 20; // HistoryDays: how many days visits stay in the history
    // UrlCacheMB: how many megabytes the URL cache keeps before it drops its oldest files; 0 keeps
    // none.
    int url_cache_mb = 512;
    bool offline = false; // Offline: the connected state; offline, no request leaves the program
    // HangBoundMs: how long a page may leave a call of ours unanswered, without saying that it is
    // working on it, before it is taken as not answering. A slow machine may want more.
    int hang_bound_ms = kDefaultHangBoundMs;
};

const Settings& settings();
// Reads the file again (tests change it between cases).
void reload_settings();
// Writes these settings to the file, keeping whatever else it holds, and makes them current.
// Throws platform::Error when the file cannot be written.
void save_settings(const Settings& values);

// The address of the start page shipped with the program.
inline constexpr const char* kStartPageAddress = "zelvane://start/";

// $XDG_DATA_HOME/zelvane and $XDG_CACHE_HOME/zelvane, created on first use. One that cannot be
// used (a plain file in its place, no rights to it) is replaced for the rest of the session by a
// private temporary folder, with one warning; a cache folder's replacement is removed when the
// program ends.
std::filesystem::path data_directory();
std::filesystem::path cache_directory();
// Points XDG_CACHE_HOME and XDG_DATA_HOME at private temporary folders when they cannot be used,
// with one warning each: the engine's sandbox binds folders in them and does not start
// otherwise; the cache's is removed when the program ends. Call it first in main(), before
// anything asks GLib for them.
void use_usable_base_folders();

} // namespace platform
