/*
 * Finds crash reports by file name and walks the unseen ones through a single pass: read, add
 * resolved addresses, log, rename. The name is the only record of what was logged, with
 * SEEN_SUFFIX marking the finished ones. Start does this before it installs the handler for the
 * present run, and the pass ends by pruning the seen reports.
 */
#include "services/CrashReportsManager.h"

#include <fstream>
#include <iterator>

#include <algorithm>

#include "runtime/CrashHandler.h"
#include "shell/Logger.h"

namespace zq {

namespace fs = std::filesystem;

namespace {

const Logger& LOG = Logger::GetLogger("CrashReportsManager");

bool IsReport(const fs::path& p) {
    const std::string name = p.filename().string();
    return name.rfind(CrashHandler::REPORT_PREFIX, 0) == 0 && p.extension() == CrashHandler::REPORT_SUFFIX;
}

std::vector<fs::path> ListReports(const fs::path& dir, bool seen) {
    std::vector<fs::path> out;
    std::error_code ec;
    // Errors go to ec instead of being thrown, so a directory that does not exist yet gives an
    // empty list.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        // For a seen report the stem is the name without SEEN_SUFFIX, so the same prefix and
        // suffix test fits both kinds.
        if (seen ? (p.extension() == CrashReportsManager::SEEN_SUFFIX && IsReport(p.stem())) : IsReport(p)) out.push_back(p);
    }
    // Names start with the crash time in seconds: the order of names is the order of crashes
    // once they have the same number of digits.
    std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) {
        const std::string x = a.filename().string(), y = b.filename().string();
        // The shorter name goes first: 999 comes before 1000, which plain text order would
        // reverse.
        return x.size() != y.size() ? x.size() < y.size() : x < y;
    });
    return out;
}

}  // namespace

CrashReportsManager::CrashReportsManager(fs::path dataDir, std::string buildLine)
    : dataDir_(std::move(dataDir)), buildLine_(std::move(buildLine)) {}

std::vector<fs::path> CrashReportsManager::UnseenReports() const { return ListReports(ReportsDir(), false); }

bool CrashReportsManager::Start() {
    LogEarlierReports();
    std::string error;
    if (!CrashHandler::Install(ReportsDir(), buildLine_, &error)) {
        LOG.Error("Crash reporter not available: " + error);
        return false;
    }
    Breadcrumb("Initialized");
    LOG.Info("Crash reports go to " + ReportsDir().string());
    return true;
}

void CrashReportsManager::Breadcrumb(std::string_view text) { CrashHandler::AddBreadcrumb(text); }

void CrashReportsManager::LogEarlierReports() {
    for (const fs::path& report : UnseenReports()) {
        // The handler could only write addresses; name file and line now, beside them.
        std::string text;
        {
            // The inner scope closes the reader before the same file is opened for appending.
            std::ifstream in(report);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        if (const std::string resolved = CrashHandler::Symbolize(text); !resolved.empty())
            std::ofstream(report, std::ios::app) << "resolved:\n" << resolved;
        LOG.Warn("An earlier run crashed; its report is " + report.string());
        std::error_code ec;
        // A failed rename is ignored; the report then still counts as unseen and is logged again
        // at the next start.
        fs::rename(report, report.string() + SEEN_SUFFIX, ec);
    }
    PruneOldReports();
}

void CrashReportsManager::PruneOldReports() const {
    std::vector<fs::path> seen = ListReports(ReportsDir(), true);
    if (seen.size() <= KEEP_REPORTS) return;
    // With 13 seen reports the indices 0, 1 and 2 pass the test, so the three oldest go and ten
    // stay.
    for (std::size_t i = 0; i + KEEP_REPORTS < seen.size(); ++i) {
        std::error_code ec;
        fs::remove(seen[i], ec);
    }
}

}  // namespace zq
