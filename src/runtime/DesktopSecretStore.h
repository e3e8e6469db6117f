#pragma once
// The credential store of a desktop session: the keyring when it can be used without a prompt,
// else the 0600 file, said once at info. A keyring that works again on a later start takes
// over what the file holds, and the file goes. No stored value is ever dropped on the way: a
// value leaves the file only once the keyring holds it.
#include <memory>
#include <string>

#include "runtime/FileSecretStore.h"
#include "runtime/KeyringSecretStore.h"
#include "runtime/SecretStore.h"

namespace zq {

class DesktopSecretStore final : public SecretStore {
public:
    // `keyring` may be null (then `whyNoKeyring` says why); `file` must not.
    DesktopSecretStore(std::unique_ptr<KeyringSecretStore> keyring, std::unique_ptr<FileSecretStore> file,
                       const std::string& whyNoKeyring);

    std::optional<std::string> Get(std::string_view key) const override;
    // An empty value removes the key wherever it is kept.
    bool Set(std::string_view key, std::string_view value) override;
    std::string_view Kind() const override { return keyring_ ? "keyring" : "file"; }

private:
    void MoveIntoKeyring();
    void UseFile(const std::string& why);

    std::unique_ptr<KeyringSecretStore> keyring_;
    std::unique_ptr<FileSecretStore> file_;
};

}  // namespace zq
