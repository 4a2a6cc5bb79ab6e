/*
 * Keeps named values in a map in memory and answers RegistryKey's questions from it. A RegistryKey
 * holds just a root and a path, so each read looks in the map again and sees overrides made after
 * the key was opened. The engine's version is kept outside the store, which is how a Store built
 * anew by ResetRegistry still gets it.
 */
#include "places/registry.h"

#include <glib.h>

#include <map>
#include <tuple>

namespace platform {
namespace {

std::string lower(const std::string& text) {
    // Folds ASCII letters only, so the result does not depend on the locale.
    g_autofree char* folded = g_ascii_strdown(text.c_str(), -1);
    return folded;
}

using Key = std::tuple<RegistryRoot, std::string>; // root, lower-cased path

constexpr const char* kExplorerKey = "Software\\Microsoft\\Internet Explorer";
constexpr const char* kVersionName = "Version";

// The engine's version as the engine handed it down, for every store made from then on.
std::optional<std::string>& engine_version() {
    static std::optional<std::string> version;
    return version;
}

struct Store {
    // A value of std::nullopt marks a hidden name: it stays in the map but reads as missing.
    std::map<Key, std::map<std::string, std::optional<std::string>>> keys;

    void set(RegistryRoot root, const std::string& path, const std::string& name,
             std::optional<std::string> value) {
        keys[{root, lower(path)}][lower(name)] = std::move(value);
    }

    // Until the engine has handed down its version, no Version value is stored.
    Store() {
        if (engine_version())
            set(RegistryRoot::LocalMachine, kExplorerKey, kVersionName, *engine_version());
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

// Null means the name was never stored, while a pointer to an empty optional means it is hidden;
// callers have to check both. The pointer does not outlive a reset of the store.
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
    // A key counts as existing only while it has a visible value: hiding the sole value of
    // "InternetShortcut" makes the key itself disappear.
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

void SetEngineVersion(const std::string& version) {
    engine_version() = version;
    // A value a test or embedder put in its place stays.
    store().keys[{RegistryRoot::LocalMachine, lower(kExplorerKey)}].try_emplace(lower(kVersionName),
                                                                                version);
}

void ResetRegistry() {
    // Replaces the contents in place, so keys opened earlier stay usable and read the built-in
    // values.
    store() = Store();
}

} // namespace platform
