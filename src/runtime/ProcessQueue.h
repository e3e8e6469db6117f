#pragma once
// Programs run one after another in the order they were queued, without blocking: Poll()
// (from a frame hook or a repeating task) reaps the running one and starts the next. Each
// command may carry a completion that sees how it ended; a command that cannot be started
// completes with exit code 127, as a shell would report it.
//
// Finish() runs what is still queued before returning, within a time limit: the destructor
// calls it, so work queued just before the program ends is not lost.
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/ChildProcess.h"

namespace zq {

class ProcessQueue {
public:
    using Completion = std::function<void(const ChildProcess::Status& status, const std::string& error)>;

    ProcessQueue() = default;
    ~ProcessQueue();
    ProcessQueue(const ProcessQueue&) = delete;
    ProcessQueue& operator=(const ProcessQueue&) = delete;

    void Enqueue(std::vector<std::string> argv, Completion onDone = {});
    // Drops every command not started yet (their completions never run).
    void Clear() { queue_.clear(); }
    void Poll();
    void Finish(std::chrono::milliseconds limit = std::chrono::seconds(5));
    bool IsIdle() const { return !running_ && queue_.empty(); }
    std::size_t PendingCount() const { return queue_.size() + (running_ ? 1 : 0); }

private:
    struct Command {
        std::vector<std::string> argv;
        Completion onDone;
    };
    void StartNext();
    void Complete(const ChildProcess::Status& status, const std::string& error);

    std::deque<Command> queue_;
    std::optional<ChildProcess> running_;
    Completion runningDone_;
};

}  // namespace zq
