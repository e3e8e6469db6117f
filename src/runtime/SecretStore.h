#pragma once
// Protected storage for credentials (the refresh token). The Secret Service keyring when one
// answers; otherwise a file of mode 0600 in the data directory. Values never reach a log.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zq {

class SecretStore {
public:
    // How the program's entries are named in the keyring: the schema finds them again (keep it
    // stable), the label prefix is what the keyring's own UI shows.
    struct KeyringNames {
        std::string schema;
        std::string labelPrefix;
    };

    virtual ~SecretStore() = default;

    // nullopt when the key is absent.
    virtual std::optional<std::string> Get(std::string_view key) const = 0;
    // Durable when it returns true; false (and a log line without the value) on failure.
    virtual bool Set(std::string_view key, std::string_view value) = 0;
    // "keyring" or "file".
    virtual std::string_view Kind() const = 0;

    // The keyring under `keyring` when `tryKeyring` and a Secret Service with an unlocked default
    // keyring answers within a short time, else the file "secrets.json" in `dataDir`; what the
    // file holds moves into a keyring that works (DesktopSecretStore).
    static std::unique_ptr<SecretStore> Open(const std::filesystem::path& dataDir, const KeyringNames& keyring,
                                             bool tryKeyring = true);
};

}  // namespace zq
