#pragma once
// The process's last words: handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT that
// write a plain-text report into a folder and then let the signal end the process as it would
// have (same signal, core dump where enabled). The handler uses only async-signal-safe calls
// (open, write, close, backtrace_symbols_fd, sigaction, raise) and memory prepared at
// Install(); it runs on its own stack, so a stack overflow is reported too.
//
// A report holds: the signal's number and name, its code and fault address, the process id,
// the time, the build line given to Install(), the program's file and load address, the last
// breadcrumbs (oldest first) and a backtrace; Symbolize() turns its frames into file and line
// at the next start. Breadcrumbs are short fixed texts of the caller's: never put a secret in one.
//
// Signal handlers belong to the whole process, so this state is process-wide by nature.
#include <filesystem>
#include <string>
#include <string_view>

namespace zq {

class CrashHandler {
public:
    static constexpr const char* REPORT_PREFIX = "crash-";
    static constexpr const char* REPORT_SUFFIX = ".txt";
    static constexpr int BREADCRUMB_COUNT = 32;
    static constexpr int BREADCRUMB_LENGTH = 160;  // longer texts are cut
    static constexpr int MAX_FRAMES = 64;

    // Reports go to `reportDir` (created, mode 0700). False and `error` filled when the folder
    // or a handler could not be set up. A second call only changes the folder and build line.
    static bool Install(const std::filesystem::path& reportDir, std::string_view buildLine, std::string* error);
    // Puts the default dispositions back.
    static void Uninstall();
    static bool IsInstalled();
    // Main thread only; cheap and allocation-free.
    static void AddBreadcrumb(std::string_view text);

    // The program's own frames of a report, as "  file:line  function" lines (innermost first),
    // resolved with addr2line from the line tables the program carries; empty when none could be
    // (no such frames, no addr2line, a program that changed since). Not for a signal handler.
    static std::string Symbolize(const std::string& report, const std::string& addr2line = "addr2line");

    // "SIGSEGV" for 11, ...; "signal" for one it does not handle.
    static const char* SignalName(int signal);
};

}  // namespace zq
