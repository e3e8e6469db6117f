#pragma once
// Secrets in the desktop keyring (Secret Service over D-Bus, through libsecret).
// Every call gives up after a short time so that a stuck service cannot freeze the game.
#include <chrono>
#include <filesystem>
#include <string>
#include <memory>

#include "runtime/SecretStore.h"

namespace zq {

class KeyringSecretStore final : public SecretStore {
public:
    static constexpr std::chrono::milliseconds PROBE_TIMEOUT{1000};
    static constexpr std::chrono::milliseconds CALL_TIMEOUT{3000};

    // A store when a Secret Service answers within PROBE_TIMEOUT and has a default collection
    // that is unlocked (so no call ever waits for a password prompt), else nullptr and `why`
    // says what was missing. Its entries belong to `dataDir`: another data directory sees none.
    static std::unique_ptr<KeyringSecretStore> TryOpen(const std::filesystem::path& dataDir, const KeyringNames& names,
                                                       std::string* why = nullptr);
    // Removes the entry; true when it is gone (or was never there).
    bool Erase(std::string_view key);

    std::optional<std::string> Get(std::string_view key) const override;
    bool Set(std::string_view key, std::string_view value) override;
    std::string_view Kind() const override { return "keyring"; }

private:
    KeyringSecretStore(std::string dataDir, KeyringNames names) : dataDir_(std::move(dataDir)), names_(std::move(names)) {}
    std::string dataDir_;
    KeyringNames names_;
};

}  // namespace zq
