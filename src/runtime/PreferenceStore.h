#pragma once
// Key-value store of integers and texts in one SQLite table. Every Set is on disk when it
// returns (WAL journal, synchronous=FULL). A damaged file never stops start-up: it is moved
// aside as "<file>.corrupt-<time>" and the store starts empty.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zq {

class PreferenceStore {
public:
    static constexpr const char* FILE_NAME = "prefs.sqlite";

    // Opens (or creates) the store in `file`. Never throws: if even a fresh file cannot be
    // opened, the store lives in memory for this run and says so in the log.
    static std::unique_ptr<PreferenceStore> Open(const std::filesystem::path& file);
    // A store that lives only in memory (tools and tests).
    static std::unique_ptr<PreferenceStore> OpenInMemory();

    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // nullopt when the key is absent or holds the other kind of value.
    std::optional<std::int64_t> GetInt(std::string_view key) const;
    std::optional<std::string> GetString(std::string_view key) const;
    bool Has(std::string_view key) const;

    // False (and a log line) when the write failed; the value is then not stored.
    bool SetInt(std::string_view key, std::int64_t value);
    bool SetString(std::string_view key, std::string_view value);
    // Every Set is already durable; kept for callers that think in flushes.
    void Flush() {}

    bool IsPersistent() const { return persistent_; }
    const std::filesystem::path& File() const { return file_; }
    // Where a damaged file was moved at open, empty when none was.
    const std::filesystem::path& MovedAsideFile() const { return movedAside_; }

private:
    struct Db;
    PreferenceStore();
    std::unique_ptr<Db> db_;
    std::filesystem::path file_;
    std::filesystem::path movedAside_;
    bool persistent_ = false;
};

}  // namespace zq
