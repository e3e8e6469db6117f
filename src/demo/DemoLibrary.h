#pragma once
// The folder of kept demos: names new files, lists them newest first, marks one to keep and
// removes the oldest unmarked ones beyond the limit.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zq {

class DemoLibrary {
public:
    static constexpr int DEFAULT_KEPT = 20;

    struct Entry {
        std::filesystem::path path;
        bool marked = false;  // kept beyond the limit
        std::int64_t modifiedSec = 0;
    };

    // `kept`: how many unmarked demos stay; below 1 counts as 1.
    DemoLibrary(std::filesystem::path dir, int kept = DEFAULT_KEPT);

    const std::filesystem::path& Dir() const { return dir_; }
    int Kept() const { return kept_; }
    // Creates the folder (mode 0700); false with the reason in `why` when it cannot.
    bool Ensure(std::string& why) const;
    // A free path for a round started at `startTimeMs` (Unix ms) in `mode` ("ARENA", "TEAM2").
    std::filesystem::path NewPath(std::int64_t startTimeMs, const std::string& mode) const;
    // Demo files, newest first (by name, which starts with the start time, then by age).
    std::vector<Entry> List() const;
    bool IsMarked(const std::filesystem::path& demo) const;
    // Marks or unmarks a demo of this folder; false when it is not one or the mark cannot change.
    bool SetMarked(const std::filesystem::path& demo, bool marked) const;
    // Removes unmarked demos beyond the newest `Kept()`, leaving `current` alone; returns how many went.
    int Prune(const std::filesystem::path& current = {}) const;

private:
    std::filesystem::path dir_;
    int kept_;
};

}  // namespace zq
