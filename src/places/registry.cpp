#include "places/registry.h"

#include <glib.h>
#include <webkit2/webkit2.h>

#include <map>
#include <tuple>

namespace platform {
namespace {

std::string lower(const std::string& text) {
    g_autofree char* folded = g_ascii_strdown(text.c_str(), -1);
    return folded;
}

using Key = std::tuple<RegistryRoot, std::string>; // root, lower-cased path

// The version the engine gives itself in its user agent ("AppleWebKit/605.1.15"): the number
// pages see, and the one to compare generations by.
std::optional<std::string> engine_version() {
    g_autoptr(WebKitSettings) settings = webkit_settings_new();
    std::string agent = webkit_settings_get_user_agent(settings);
    const std::string marker = "AppleWebKit/";
    auto at = agent.find(marker);
    if (at == std::string::npos)
        return std::nullopt;
    at += marker.size();
    auto end = agent.find_first_not_of("0123456789.", at);
    return agent.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

struct Store {
    std::map<Key, std::map<std::string, std::optional<std::string>>> keys;

    void set(RegistryRoot root, const std::string& path, const std::string& name,
             std::optional<std::string> value) {
        keys[{root, lower(path)}][lower(name)] = std::move(value);
    }

    Store() {
        if (auto version = engine_version())
            set(RegistryRoot::LocalMachine, "Software\\Microsoft\\Internet Explorer", "Version",
                *version);
        set(RegistryRoot::ClassesRoot, "InternetShortcut", "", "Internet Shortcut");
        set(RegistryRoot::ClassesRoot, "ChannelShortcut", "", "Channel Shortcut");
        set(RegistryRoot::ClassesRoot, "CLSID\\{FF393560-C2A7-11CF-BFF4-444553540000}", "",
            "History");
    }
};

Store& store() {
    static Store instance;
    return instance;
}

const std::optional<std::string>* find_value(RegistryRoot root, const std::string& path,
                                             const std::string& name) {
    auto key = store().keys.find({root, lower(path)});
    if (key == store().keys.end())
        return nullptr;
    auto value = key->second.find(lower(name));
    return value == key->second.end() ? nullptr : &value->second;
}

} // namespace

std::optional<RegistryKey> RegistryKey::OpenReadOnly(RegistryRoot root, const std::string& path) {
    auto key = store().keys.find({root, lower(path)});
    if (key == store().keys.end())
        return std::nullopt;
    for (const auto& [name, value] : key->second)
        if (value)
            return RegistryKey(root, path);
    return std::nullopt;
}

bool RegistryKey::ValueExists(const std::string& name) const {
    const auto* value = find_value(root_, path_, name);
    return value && value->has_value();
}

std::string RegistryKey::ReadString(const std::string& name) const {
    const auto* value = find_value(root_, path_, name);
    return value && *value ? **value : std::string();
}

void OverrideRegistryValue(RegistryRoot root, const std::string& path, const std::string& name,
                           std::optional<std::string> value) {
    store().set(root, path, name, std::move(value));
}

void ResetRegistry() {
    store() = Store();
}

} // namespace platform
