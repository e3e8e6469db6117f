#pragma once
// Key-value store of integers and texts in one SQLite table. Every Set is on disk when it
// returns (WAL journal, synchronous=FULL). A file SQLite reports as corrupt or not a database is
// moved aside as "<file>.corrupt-<time>" and the store starts empty; any other failure to open
// (locked, disk full, I/O error) keeps the file untouched and runs in memory for that launch.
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

    // Opens (or creates) the store in `file`. Never throws: when the file cannot be used, the
    // store lives in memory for this run, says so in the log, and every Set returns false.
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

    // False (and a log line) when the value is not on disk: the write failed (nothing stored),
    // or the store fell back to memory at open (the value lasts for this run only).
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
    bool Kept(std::string_view key) const;
    std::unique_ptr<Db> db_;
    std::filesystem::path file_;
    std::filesystem::path movedAside_;
    bool persistent_ = false;
    bool fallback_ = false;
};

}  // namespace zq
