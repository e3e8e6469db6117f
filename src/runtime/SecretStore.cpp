/*
 * Hands one DesktopSecretStore a keyring store, which may be null, and a file store that is built
 * either way.
 */
#include "runtime/SecretStore.h"

#include "runtime/DesktopSecretStore.h"
#include "runtime/FileSecretStore.h"
#include "runtime/KeyringSecretStore.h"

namespace zq {

std::unique_ptr<SecretStore> SecretStore::Open(const std::filesystem::path& dataDir, const KeyringNames& keyring,
                                               bool tryKeyring) {
    // Goes along as the reason when tryKeyring is false and store stays null.
    std::string why = "the keyring is not used";
    std::unique_ptr<KeyringSecretStore> store;
    if (tryKeyring) store = KeyringSecretStore::TryOpen(dataDir, keyring, &why);
    return std::make_unique<DesktopSecretStore>(std::move(store),
                                                std::make_unique<FileSecretStore>(dataDir / FileSecretStore::FILE_NAME), why);
}

}  // namespace zq
