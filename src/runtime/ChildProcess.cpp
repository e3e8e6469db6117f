/*
 * Starts a program with posix_spawnp and follows it by polling. Wait loops on TryWait, the one
 * place that calls waitpid, and TryWait keeps the first status it gets, because a child can be
 * collected only once. Moves hand the pid over and leave -1 behind, so two handles do not collect
 * the same child.
 */
#include "runtime/ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

extern char** environ;

namespace zq {

namespace {

// A signal leaves exitCode at -1, so Succeeded is false; a normal exit leaves signal at 0.
ChildProcess::Status FromWaitStatus(int status) {
    ChildProcess::Status result;
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

}  // namespace

std::optional<ChildProcess> ChildProcess::Start(const std::vector<std::string>& argv, std::string* error) {
    if (argv.empty() || argv.front().empty()) {
        if (error) *error = "no program given";
        return std::nullopt;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // posix_spawnp finds the end of the arguments by this null. The pointers borrow argv's
    // strings, which outlive the call.
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts with default signal dispositions, whatever handlers this process set.
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // An empty mask, since the child would otherwise inherit the signals blocked in this thread.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // posix_spawnp returns the error number itself, so errno is not consulted.
        if (error) *error = argv.front() + ": " + std::strerror(rc);
        return std::nullopt;
    }
    return ChildProcess(pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), status_(std::move(other.status_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // The child held so far gets its short wait before its pid is overwritten.
        Reap();
        pid_ = std::exchange(other.pid_, -1);
        status_ = std::move(other.status_);
    }
    return *this;
}

ChildProcess::~ChildProcess() { Reap(); }

void ChildProcess::Reap() {
    // A short grace for a child that is about to end; one that hangs is left to run (the
    // system reaps it when this process ends) rather than blocking the caller.
    if (pid_ > 0 && !status_) Wait(std::chrono::milliseconds(100));
    pid_ = -1;
}

std::optional<ChildProcess::Status> ChildProcess::TryWait() {
    if (status_ || pid_ <= 0) return status_;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == pid_) {
        status_ = FromWaitStatus(status);
    } else if (r < 0) {
        status_ = Status{};  // reaped elsewhere: nothing more to learn
    }
    return status_;
}

std::optional<ChildProcess::Status> ChildProcess::Wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The pause doubles from 200 microseconds up to 20 milliseconds, so a quick exit is noticed
    // soon and a long wait costs few wake-ups.
    auto pause = std::chrono::microseconds(200);
    while (!TryWait()) {
        // Tested after TryWait, so a zero timeout still looks once.
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
    return status_;
}

}  // namespace zq
