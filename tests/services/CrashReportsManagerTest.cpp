#include "services/CrashReportsManager.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "runtime/CrashHandler.h"
#include "tests/support/TempDir.h"

// The functions that crash on purpose; exported (and never inlined or tail-called) so that the
// report's backtrace names them.
extern "C" {
// Volatile, so the compiler can't see the constant address and has to emit the store that faults.
volatile std::uintptr_t zqBadAddress = 16;
void (*volatile zqAbort)() = std::abort;
volatile int zqAfterCrash = 0;

__attribute__((noinline)) void ZqCrashByBadPointer() {
    *reinterpret_cast<volatile int*>(zqBadAddress) = 1;
    asm volatile("");
}
// Called through a pointer, so the call is not known to end the function: its return address
// stays inside it instead of naming the next function.
__attribute__((noinline)) void ZqCrashByAbort() {
    zqAbort();
    zqAfterCrash = 1;
}
__attribute__((noinline)) void ZqCrashByTrap() { __builtin_trap(); }
__attribute__((noinline)) void ZqCrashByRaisedFpe() {
    // The empty asm after the call keeps it from becoming a tail call, which would drop this
    // function from the backtrace.
    std::raise(SIGFPE);
    asm volatile("");
}
}

namespace zq {
namespace {

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct CrashCase {
    const char* name;
    void (*crash)();
    int signal;
    const char* function;
};

class CrashReportTest : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashReportTest, ACrashingChildLeavesAReportWithItsSignalAndFrame) {
    GTEST_FLAG_SET(death_test_style, "fast");
    const CrashCase& c = GetParam();
    test::TempDir dir;
    EXPECT_EXIT(
        {
            CrashReportsManager manager(dir.path(), "zelquin test build");
            if (!manager.Start()) std::_Exit(3);
            CrashReportsManager::Breadcrumb("about to crash");
            c.crash();
        },
        ::testing::KilledBySignal(c.signal), "");

    CrashReportsManager next(dir.path(), "zelquin test build");
    const auto reports = next.UnseenReports();
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = ReadAll(reports[0]);
    EXPECT_NE(report.find("signal: " + std::to_string(c.signal) + " " + CrashHandler::SignalName(c.signal)), std::string::npos)
        << report;
    EXPECT_NE(report.find("build: zelquin test build"), std::string::npos);
    const auto initialized = report.find("  Initialized\n");
    const auto last = report.find("  about to crash\n");
    EXPECT_NE(initialized, std::string::npos);
    EXPECT_LT(initialized, last);
    EXPECT_NE(report.find(c.function, report.find("backtrace:")), std::string::npos) << report;
    EXPECT_NE(report.find("\nend\n"), std::string::npos);

    // The next start logs the report once and marks it as seen.
    ASSERT_TRUE(next.Start());
    EXPECT_TRUE(next.UnseenReports().empty());
    EXPECT_TRUE(std::filesystem::exists(reports[0].string() + CrashReportsManager::SEEN_SUFFIX));
    CrashHandler::Uninstall();
    // A fault names the address it touched.
    if (c.signal == SIGSEGV) {
        EXPECT_NE(report.find("\naddress: 0x10\n"), std::string::npos) << report;
    }
    // ... and the next start names file and line of the program's own frames.
    if (std::system("addr2line --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no addr2line: frames stay addresses";
    const std::string seen = ReadAll(reports[0].string() + CrashReportsManager::SEEN_SUFFIX);
    const auto resolved = seen.find("resolved:\n");
    ASSERT_NE(resolved, std::string::npos) << seen;
    // The crashing function is one of the resolved frames, with this file and a line.
    bool named = false;
    std::istringstream lines(seen.substr(resolved));
    for (std::string line; std::getline(lines, line);)
        named = named || (line.find("tests/services/CrashReportsManagerTest.cpp:") != std::string::npos &&
                          line.find(c.function) != std::string::npos);
    EXPECT_TRUE(named) << seen;
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashReportTest,
                         ::testing::Values(CrashCase{"segv", ZqCrashByBadPointer, SIGSEGV, "ZqCrashByBadPointer"},
                                           CrashCase{"abort", ZqCrashByAbort, SIGABRT, "ZqCrashByAbort"},
                                           CrashCase{"trap", ZqCrashByTrap, SIGILL, "ZqCrashByTrap"},
                                           CrashCase{"fpe", ZqCrashByRaisedFpe, SIGFPE, "ZqCrashByRaisedFpe"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CrashReportsManager, KeepsOnlyTheNewestSeenReports) {
    test::TempDir dir;
    CrashReportsManager manager(dir.path(), "b");
    std::filesystem::create_directories(manager.ReportsDir());
    // The numbers all have four digits, so text order equals age order. Of 1000 to 1013, the four
    // oldest must go, which leaves 1004 to 1013.
    for (int i = 0; i < 14; ++i) std::ofstream(manager.ReportsDir() / ("crash-" + std::to_string(1000 + i) + "-1.txt")) << "r";
    ASSERT_TRUE(manager.Start());
    CrashHandler::Uninstall();
    std::size_t seen = 0;
    for (const auto& e : std::filesystem::directory_iterator(manager.ReportsDir())) {
        EXPECT_EQ(e.path().extension(), CrashReportsManager::SEEN_SUFFIX);
        EXPECT_GE(e.path().filename().string(), "crash-1004");
        ++seen;
    }
    EXPECT_EQ(seen, CrashReportsManager::KEEP_REPORTS);
}

}  // namespace
}  // namespace zq
