#include "runtime/CrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <sstream>
#include <vector>

extern char** environ;

namespace zq {

namespace {

constexpr std::array<int, 5> HANDLED_SIGNALS = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t PATH_CAPACITY = 4096;
constexpr std::size_t BUILD_CAPACITY = 512;
constexpr std::size_t ALT_STACK_BYTES = 256 * 1024;

// Everything the handler reads is laid out here before any signal can arrive.
struct State {
    char reportDir[PATH_CAPACITY] = {};
    char buildLine[BUILD_CAPACITY] = {};
    char executable[PATH_CAPACITY] = {};  // the program's file, for resolving its frames later
    unsigned long long loadBase = 0;      // where it is mapped (position-independent programs)
    char breadcrumbs[CrashHandler::BREADCRUMB_COUNT][CrashHandler::BREADCRUMB_LENGTH] = {};
    std::atomic<unsigned> breadcrumbCount{0};
    std::atomic<bool> installed{false};
    std::atomic<bool> handling{false};
    // Static storage, never freed: a signal raised while exit handlers run (a sanitizer's
    // abort at exit, say) still lands on a live stack.
    alignas(16) char altStack[ALT_STACK_BYTES] = {};
    bool altStackSet = false;
};

// Install calls this before it sets a handler, so the handler finds the object built and does not
// run its initialiser.
State& GetState() {
    static State state;
    return state;
}

// A small writer over a file descriptor that formats without allocating.
class SafeWriter {
public:
    explicit SafeWriter(int fd) : fd_(fd) {}
    SafeWriter& Text(const char* text) {
        Write(text, std::strlen(text));
        return *this;
    }
    // Digits come out lowest first and are then reversed: 31 in base 16 gives 'f', '1' and prints
    // 0x1f. The do-while makes zero print one digit, and 32 digits are ample for a 64-bit value in
    // base 10 or 16.
    SafeWriter& Number(unsigned long long value, int base = 10) {
        char digits[32];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value % static_cast<unsigned>(base)];
            value /= static_cast<unsigned>(base);
        } while (value != 0 && n < 32);
        char out[34];
        int k = 0;
        if (base == 16) {
            out[k++] = '0';
            out[k++] = 'x';
        }
        while (n > 0) out[k++] = digits[--n];
        Write(out, static_cast<std::size_t>(k));
        return *this;
    }
    SafeWriter& Signed(long long value) {
        if (value < 0) {
            Text("-");
            // Negating the smallest long long would overflow, so one is added before negating and
            // again afterwards as unsigned: -5 becomes 4, then 5.
            return Number(static_cast<unsigned long long>(-(value + 1)) + 1);
        }
        return Number(static_cast<unsigned long long>(value));
    }

private:
    // A write may take only part of the data or be interrupted, so the loop goes on from where it
    // stopped. Any other failure drops the rest of this piece silently.
    void Write(const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t n = ::write(fd_, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }
    int fd_;
};

// Appends `text` to `buffer` (holding `used` bytes) within `capacity`, keeping a terminator.
std::size_t Append(char* buffer, std::size_t used, std::size_t capacity, const char* text) {
    while (*text && used + 1 < capacity) buffer[used++] = *text++;
    buffer[used] = '\0';
    return used;
}

// Formats by hand because snprintf is not on the list of async-signal-safe functions. A 64-bit
// value has at most 20 digits, so 24 bytes also hold the terminator.
std::size_t AppendNumber(char* buffer, std::size_t used, std::size_t capacity, unsigned long long value) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    char text[24];
    int k = 0;
    while (n > 0) text[k++] = digits[--n];
    text[k] = '\0';
    return Append(buffer, used, capacity, text);
}

// SIGABRT is left out because it comes from a call and not from a faulting instruction, so si_addr
// would hold no address.
bool HasFaultAddress(int signal) { return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL; }

void WriteReport(int signal, const siginfo_t* info) {
    State& state = GetState();
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);

    char path[PATH_CAPACITY + 64];
    std::size_t used = Append(path, 0, sizeof path, state.reportDir);
    used = Append(path, used, sizeof path, "/");
    used = Append(path, used, sizeof path, CrashHandler::REPORT_PREFIX);
    used = AppendNumber(path, used, sizeof path, static_cast<unsigned long long>(now.tv_sec));
    used = Append(path, used, sizeof path, "-");
    used = AppendNumber(path, used, sizeof path, static_cast<unsigned long long>(::getpid()));
    Append(path, used, sizeof path, CrashHandler::REPORT_SUFFIX);

    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    SafeWriter out(fd);
    out.Text("crash report\nsignal: ").Number(static_cast<unsigned>(signal)).Text(" ").Text(CrashHandler::SignalName(signal));
    if (info) {
        out.Text("\ncode: ").Signed(info->si_code);
        if (HasFaultAddress(signal)) out.Text("\naddress: ").Number(reinterpret_cast<unsigned long long>(info->si_addr), 16);
    }
    out.Text("\npid: ").Number(static_cast<unsigned long long>(::getpid()));
    out.Text("\ntime: ").Number(static_cast<unsigned long long>(now.tv_sec));
    out.Text("\nbuild: ").Text(state.buildLine);
    if (state.executable[0]) out.Text("\nexecutable: ").Text(state.executable).Text("\nbase: ").Number(state.loadBase, 16);
    out.Text("\nbreadcrumbs:\n");
    const unsigned count = state.breadcrumbCount.load(std::memory_order_acquire);
    const unsigned first = count > CrashHandler::BREADCRUMB_COUNT ? count - CrashHandler::BREADCRUMB_COUNT : 0;
    for (unsigned i = first; i < count; ++i)
        out.Text("  ").Text(state.breadcrumbs[i % CrashHandler::BREADCRUMB_COUNT]).Text("\n");
    out.Text("backtrace:\n");
    void* frames[CrashHandler::MAX_FRAMES];
    const int depth = ::backtrace(frames, CrashHandler::MAX_FRAMES);
    ::backtrace_symbols_fd(frames, depth, fd);
    out.Text("end\n");
    ::fsync(fd);
    ::close(fd);
}

void OnSignal(int signal, siginfo_t* info, void*) {
    const int savedErrno = errno;
    State& state = GetState();
    // A fault while reporting (or in a second thread) goes straight to the default action.
    if (!state.handling.exchange(true)) WriteReport(signal, info);
    // The default action is restored before returning, so that the repeated or re-raised signal
    // ends the process instead of entering this handler again. The signal stays blocked until the
    // handler returns, so the raise below takes effect only then.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    errno = savedErrno;
    // A raised signal (abort) must be raised again; a fault repeats when the instruction does.
    if (!info || info->si_code <= 0) ::raise(signal);
}

}  // namespace

const char* CrashHandler::SignalName(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        default: return "signal";
    }
}

bool CrashHandler::Install(const std::filesystem::path& reportDir, std::string_view buildLine, std::string* error) {
    State& state = GetState();
    std::error_code ec;
    std::filesystem::create_directories(reportDir, ec);
    if (ec || !std::filesystem::is_directory(reportDir)) {
        if (error) *error = "cannot create " + reportDir.string() + ": " + ec.message();
        return false;
    }
    ::chmod(reportDir.c_str(), 0700);
    const std::string dir = reportDir.string();
    if (dir.size() >= PATH_CAPACITY) {
        if (error) *error = "report folder path too long";
        return false;
    }
    // Not while a handler may read them: the handlers are only swapped in below.
    Append(state.reportDir, 0, PATH_CAPACITY, dir.c_str());
    const std::string build(buildLine);
    Append(state.buildLine, 0, BUILD_CAPACITY, build.c_str());
    if (state.installed.load()) return true;

    // The program's own frames are resolved to file and line at the next start; that needs its
    // file and load address, found now rather than in a handler.
    if (const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec); !ec && exe.string().size() < PATH_CAPACITY) {
        Append(state.executable, 0, PATH_CAPACITY, exe.c_str());
        ::dl_iterate_phdr(
            [](dl_phdr_info* info, std::size_t, void* base) {
                *static_cast<unsigned long long*>(base) = info->dlpi_addr;  // the first entry is the program
                return 1;
            },
            &state.loadBase);
    }
    // backtrace() loads its unwinder on first use; do that now, not inside a handler.
    void* warmUp[2];
    ::backtrace(warmUp, 2);

    if (!state.altStackSet) {
        state.altStackSet = true;
        stack_t stack{};
        stack.ss_sp = state.altStack;
        stack.ss_size = ALT_STACK_BYTES;
        if (::sigaltstack(&stack, nullptr) != 0) {
            if (error) *error = std::string("sigaltstack: ") + std::strerror(errno);
            return false;
        }
    }
    struct sigaction action {};
    action.sa_sigaction = OnSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : HANDLED_SIGNALS) {
        if (::sigaction(signal, &action, nullptr) != 0) {
            if (error) *error = std::string("sigaction: ") + std::strerror(errno);
            Uninstall();
            return false;
        }
    }
    state.handling.store(false);
    state.installed.store(true);
    return true;
}

// Sets the default action, not whatever handlers stood before Install. The folder, build line and
// breadcrumbs stay in State.
void CrashHandler::Uninstall() {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (int signal : HANDLED_SIGNALS) ::sigaction(signal, &fallback, nullptr);
    GetState().installed.store(false);
}

bool CrashHandler::IsInstalled() { return GetState().installed.load(); }

namespace {

// Runs `argv` and returns what it printed; empty when it could not run.
std::string RunAndRead(const std::vector<std::string>& argv) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string out;
    if (rc == 0) {
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);)
            if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out.clear();
    }
    ::close(pipeFds[0]);
    return out;
}

}  // namespace

std::string CrashHandler::Symbolize(const std::string& report, const std::string& addr2line) {
    std::istringstream in(report);
    std::string executable;
    unsigned long long base = 0;
    std::vector<unsigned long long> offsets;
    bool inBacktrace = false;
    // The handler's frames come first, then the C library's signal trampoline; the frame after
    // it is where the signal struck (an exact address), every later one a return address.
    int trampoline = -1, frame = 0;
    bool sawOwn = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("executable: ", 0) == 0) executable = line.substr(12);
        else if (line.rfind("base: ", 0) == 0) base = std::strtoull(line.c_str() + 6, nullptr, 16);
        else if (line == "backtrace:") inBacktrace = true;
        else if (inBacktrace && line == "end") break;
        else if (inBacktrace) {
            ++frame;
            // The frame's file as the program was started (argv[0] may be relative).
            const auto paren = line.find('(');
            const bool own = !executable.empty() && paren != std::string::npos &&
                             std::filesystem::path(line.substr(0, paren)).filename() ==
                                 std::filesystem::path(executable).filename();
            if (!own) {
                if (trampoline < 0 && sawOwn) trampoline = frame;
                continue;
            }
            sawOwn = true;
            // "<program>(symbol+0x1f) [0x55d0c1a2b3c4]": the address, made relative to the program.
            const auto open = line.rfind("[0x");
            if (open == std::string::npos) continue;
            const unsigned long long address = std::strtoull(line.c_str() + open + 1, nullptr, 16);
            // A return address points after the call: one byte back is inside it.
            const bool exact = trampoline >= 0 && frame == trampoline + 1;
            if (address > base) offsets.push_back(address - base - (exact ? 0 : 1));
        }
    }
    if (offsets.empty()) return {};
    std::vector<std::string> argv{addr2line, "-C", "-f", "-e", executable};
    for (unsigned long long o : offsets) {
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%llx", o);
        argv.emplace_back(hex);
    }
    const std::string out = RunAndRead(argv);
    if (out.empty()) return {};
    // Two lines per address: the function, then file:line.
    std::istringstream lines(out);
    std::string resolved, function, place;
    while (std::getline(lines, function) && std::getline(lines, place)) {
        if (place.rfind("??", 0) == 0) continue;
        // Sources are named from the tree's root ("./build/release/../../src/x.cpp" is src/x.cpp).
        const auto src = place.rfind("/../");
        if (src != std::string::npos) place = place.substr(src + 4);
        while (place.rfind("../", 0) == 0) place = place.substr(3);
        if (place.rfind("./", 0) == 0) place = place.substr(2);
        resolved += "  " + place + "  " + function + "\n";
    }
    return resolved;
}

void CrashHandler::AddBreadcrumb(std::string_view text) {
    State& state = GetState();
    const unsigned index = state.breadcrumbCount.load(std::memory_order_relaxed);
    char* slot = state.breadcrumbs[index % BREADCRUMB_COUNT];
    const std::size_t n = std::min<std::size_t>(text.size(), BREADCRUMB_LENGTH - 1);
    // Line breaks become spaces so that one breadcrumb stays one line of the report.
    for (std::size_t i = 0; i < n; ++i) slot[i] = (text[i] == '\n' || text[i] == '\r') ? ' ' : text[i];
    slot[n] = '\0';
    // The count rises only after the text is complete, with release order to match the acquire in
    // WriteReport, so a reader that sees the new count also sees its text.
    state.breadcrumbCount.store(index + 1, std::memory_order_release);
}

}  // namespace zq
