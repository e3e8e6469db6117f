#pragma once
// Programs started without a shell: posix_spawnp with the argument vector as given, standard
// streams on /dev/null, nothing interpreted. A ChildProcess is the handle of one started
// program; it never blocks unless asked to (Wait), and a handle that dies first waits for its
// child a moment (a hung child is left running rather than blocking).
#include <sys/types.h>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace zq {

class ChildProcess {
public:
    // How a finished child ended: its exit code, or the signal that ended it.
    struct Status {
        int exitCode = -1;  // -1 when ended by a signal
        int signal = 0;
        bool Succeeded() const { return exitCode == 0; }
    };

    // Starts argv[0] (looked up on PATH when it has no slash) with argv. std::nullopt and
    // `error` filled when it could not be started (no such program, empty argv, ...).
    static std::optional<ChildProcess> Start(const std::vector<std::string>& argv, std::string* error = nullptr);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t Pid() const { return pid_; }
    // The status once the child has ended; never blocks.
    std::optional<Status> TryWait();
    // Waits up to `timeout`; std::nullopt when the child is still running then.
    std::optional<Status> Wait(std::chrono::milliseconds timeout);

private:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    void Reap();
    pid_t pid_ = -1;
    std::optional<Status> status_;
};

}  // namespace zq
