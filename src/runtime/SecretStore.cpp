/*
 * Chooses the credential store: a null result from the keyring's TryOpen falls through to the file
 * store, so the caller still receives an object.
 */
#include "runtime/SecretStore.h"

#include "runtime/FileSecretStore.h"
#include "runtime/KeyringSecretStore.h"

namespace zq {

std::unique_ptr<SecretStore> SecretStore::Open(const std::filesystem::path& dataDir, const KeyringNames& keyring,
                                               bool tryKeyring) {
    if (tryKeyring)
        if (auto store = KeyringSecretStore::TryOpen(dataDir, keyring)) return store;
    return std::make_unique<FileSecretStore>(dataDir / FileSecretStore::FILE_NAME);
}

}  // namespace zq
