#include "runtime/DesktopSecretStore.h"

#include "runtime/Log.h"

namespace zq {

namespace {
const LogChannel& Log() {
    static const std::shared_ptr<LogChannel> CHANNEL = LogChannel::Get("DesktopSecretStore");
    return *CHANNEL;
}
}  // namespace

DesktopSecretStore::DesktopSecretStore(std::unique_ptr<KeyringSecretStore> keyring, std::unique_ptr<FileSecretStore> file,
                                       const std::string& whyNoKeyring)
    : keyring_(std::move(keyring)), file_(std::move(file)) {
    if (keyring_) MoveIntoKeyring();
    else UseFile(whyNoKeyring);
}

void DesktopSecretStore::UseFile(const std::string& why) {
    Log().Info("credentials are kept in " + file_->File().string() + " (readable by this user only): " + why);
}

void DesktopSecretStore::MoveIntoKeyring() {
    if (!file_->IsReadable()) return;  // kept as it is; nothing can be read out of it
    int moved = 0;
    for (const std::string& key : file_->Keys()) {
        const auto value = file_->Get(key);
        if (!value) continue;
        // Out of the file only once the keyring holds it.
        if (value->empty() ? keyring_->Erase(key) : keyring_->Set(key, *value)) {
            if (file_->Erase(key)) ++moved;
        } else {
            Log().Warn("the keyring did not take " + key + "; it stays in " + file_->File().string());
        }
    }
    if (moved > 0)
        Log().Info("moved " + std::to_string(moved) + " credential(s) from " + file_->File().string() + " into the keyring");
}

std::optional<std::string> DesktopSecretStore::Get(std::string_view key) const {
    if (keyring_)
        if (auto value = keyring_->Get(key)) return value;
    return file_->Get(key);
}

bool DesktopSecretStore::Set(std::string_view key, std::string_view value) {
    if (value.empty()) {
        const bool fromKeyring = !keyring_ || keyring_->Erase(key);
        return file_->Erase(key) && fromKeyring;
    }
    if (keyring_) {
        if (keyring_->Set(key, value)) {
            // An older copy in the file would come back if the keyring went away.
            file_->Erase(key);
            return true;
        }
        // A keyring that failed once could stall every later call: the file serves this run.
        keyring_.reset();
        UseFile("the keyring refused to store " + std::string(key));
    }
    return file_->Set(key, value);
}

}  // namespace zq
