#pragma once
// Starts the crash reporter once at start-up: reports go to "crash-reports" in the data
// directory. When the handler is in place the breadcrumb "Initialized" is written; any other
// outcome goes to the error log with its reason. Reports an earlier run left behind are
// logged once (and then marked as seen), so an operator finds them.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

class CrashReportsManager {
public:
    static constexpr const char* REPORTS_DIR = "crash-reports";
    static constexpr const char* SEEN_SUFFIX = ".seen";
    static constexpr std::size_t KEEP_REPORTS = 10;

    CrashReportsManager(std::filesystem::path dataDir, std::string buildLine);

    // Installs the handler; true when the reporter is available.
    bool Start();
    // A short fixed text kept for the next report (never a secret).
    static void Breadcrumb(std::string_view text);

    std::filesystem::path ReportsDir() const { return dataDir_ / REPORTS_DIR; }
    // Reports not yet logged, oldest first.
    std::vector<std::filesystem::path> UnseenReports() const;

private:
    void LogEarlierReports();
    void PruneOldReports() const;

    std::filesystem::path dataDir_;
    std::string buildLine_;
};

}  // namespace zq
