#include "runtime/ProcessUsage.h"

#include <sys/resource.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <filesystem>
#include <sstream>

#include <fstream>
#include <initializer_list>
#include <string>

namespace zq {
namespace {

// The sum of "Key:   123 kB" lines of a /proc file, in bytes.
std::uint64_t KilobyteFields(const char* file, std::initializer_list<std::string> keys) {
    std::ifstream in(file);
    std::string line;
    std::uint64_t total = 0;
    while (std::getline(in, line)) {
        for (const std::string& key : keys) {
            if (line.compare(0, key.size(), key) == 0) total += std::stoull(line.substr(key.size())) * 1024;
        }
    }
    return total;
}

}  // namespace

std::uint64_t ProcessUsage::PageFaults() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return static_cast<std::uint64_t>(usage.ru_minflt) + static_cast<std::uint64_t>(usage.ru_majflt);
}

std::uint64_t ProcessUsage::UssBytes() { return KilobyteFields("/proc/self/smaps_rollup", {"Private_Clean:", "Private_Dirty:"}); }

std::uint64_t ProcessUsage::RssBytes() { return KilobyteFields("/proc/self/status", {"VmRSS:"}); }

}  // namespace zq

namespace zq {

std::map<std::string, double> ProcessUsage::ThreadCpuSeconds() {
    std::map<std::string, double> out;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        if (!std::getline(in, stat)) continue;
        // pid (name) state ...: the name may hold spaces and parentheses, so it ends at the last ')'.
        const auto open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        std::istringstream rest(stat.substr(close + 2));
        std::string field;
        // Fields after the name: state is the first; utime and stime are the 12th and 13th.
        unsigned long long utime = 0, stime = 0;
        for (int i = 1; i <= 13 && rest >> field; ++i) {
            if (i == 12) utime = std::stoull(field);
            if (i == 13) stime = std::stoull(field);
        }
        out[stat.substr(open + 1, close - open - 1)] += static_cast<double>(utime + stime) / tick;
    }
    return out;
}

std::int64_t ProcessUsage::ReleaseFreeMemory() {
    const std::uint64_t before = UssBytes();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    return static_cast<std::int64_t>(before) - static_cast<std::int64_t>(UssBytes());
}

}  // namespace zq
