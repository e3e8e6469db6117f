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
    virtual ~SecretStore() = default;

    // nullopt when the key is absent.
    virtual std::optional<std::string> Get(std::string_view key) const = 0;
    // Durable when it returns true; false (and a log line without the value) on failure.
    virtual bool Set(std::string_view key, std::string_view value) = 0;
    // "keyring" or "file".
    virtual std::string_view Kind() const = 0;

    // The keyring when `tryKeyring` and a Secret Service answers within a short time, else the
    // file "secrets.json" in `dataDir`.
    static std::unique_ptr<SecretStore> Open(const std::filesystem::path& dataDir, bool tryKeyring = true);
};

}  // namespace zq
