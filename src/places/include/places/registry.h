#pragma once

#include <optional>
#include <string>

namespace platform {

enum class RegistryRoot { ClassesRoot, LocalMachine };

// A read-only store of the few values the program asks the registry for, built into the
// platform: the engine's version, the type names of shortcuts and the History folder's caption.
// Value names are matched without regard to case; the empty name is a key's default value.
class RegistryKey {
public:
    // The key, or none when it does not exist (nothing is ever created).
    static std::optional<RegistryKey> OpenReadOnly(RegistryRoot root, const std::string& path);
    bool ValueExists(const std::string& name) const;
    // The value's text; empty when it does not exist.
    std::string ReadString(const std::string& name) const;

private:
    RegistryKey(RegistryRoot root, std::string path) : root_(root), path_(std::move(path)) {}
    RegistryRoot root_;
    std::string path_;
};

// The engine's version, which the engine hands down when it starts (the registry sits below it):
// from then on the registry reports it as the Version of "Software\Microsoft\Internet Explorer"
// under LocalMachine, also after ResetRegistry.
void SetEngineVersion(const std::string& version);

// Tests and embedders replace a built-in value, or hide it with std::nullopt; ResetRegistry
// brings back the built-in values.
void OverrideRegistryValue(RegistryRoot root, const std::string& path, const std::string& name,
                           std::optional<std::string> value);
void ResetRegistry();

} // namespace platform
