#pragma once
// Secrets in a JSON file readable by the user only (0600), replaced atomically on every Set
// (temporary file, fsync, rename, fsync of the folder). A damaged file is moved aside; a file
// that cannot be read at start is left alone and never written over in that run.
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "runtime/SecretStore.h"

namespace zq {

class FileSecretStore final : public SecretStore {
public:
    static constexpr const char* FILE_NAME = "secrets.json";

    explicit FileSecretStore(std::filesystem::path file);

    std::optional<std::string> Get(std::string_view key) const override;
    bool Set(std::string_view key, std::string_view value) override;
    std::string_view Kind() const override { return "file"; }

    const std::filesystem::path& File() const { return file_; }
    // Removes the key; the file itself goes when nothing is left in it. False when it cannot be
    // written (the key then stays).
    bool Erase(std::string_view key);
    // Every key held, and whether the file could be read at start.
    std::vector<std::string> Keys() const;
    bool IsReadable() const { return !unreadable_; }

private:
    bool Write(const std::map<std::string, std::string, std::less<>>& values) const;

    std::filesystem::path file_;
    std::map<std::string, std::string, std::less<>> values_;
    bool unreadable_ = false;
};

}  // namespace zq
