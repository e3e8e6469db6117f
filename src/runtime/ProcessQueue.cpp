/*
 * Runs commands through a single child slot: StartNext moves the front command into running_ and
 * runningDone_, then Poll reaps the child and reports through Complete. Completions can call back
 * into the queue, so the slot is settled before one runs.
 */
#include "runtime/ProcessQueue.h"

#include <utility>

namespace zq {

ProcessQueue::~ProcessQueue() { Finish(); }

void ProcessQueue::Enqueue(std::vector<std::string> argv, Completion onDone) {
    queue_.push_back({std::move(argv), std::move(onDone)});
    Poll();
}

void ProcessQueue::Complete(const ChildProcess::Status& status, const std::string& error) {
    // Moved out before the call because the completion may enqueue a command, which would
    // overwrite runningDone_.
    Completion done = std::move(runningDone_);
    runningDone_ = {};
    if (done) done(status, error);
}

void ProcessQueue::StartNext() {
    while (!running_ && !queue_.empty()) {
        Command command = std::move(queue_.front());
        queue_.pop_front();
        std::string error;
        running_ = ChildProcess::Start(command.argv, &error);
        runningDone_ = std::move(command.onDone);
        if (!running_) Complete(ChildProcess::Status{127, 0}, error);
    }
}

void ProcessQueue::Poll() {
    // A completion may queue more work or clear the queue: loop until nothing is ready.
    for (;;) {
        if (running_) {
            const auto status = running_->TryWait();
            if (!status) return;
            // Emptied first so that an Enqueue from the completion can start its command at once.
            running_.reset();
            Complete(*status, {});
        }
        if (queue_.empty()) return;
        StartNext();
    }
}

void ProcessQueue::Finish(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!IsIdle()) {
        Poll();
        if (!running_) continue;
        // The limit covers the whole queue: with 5000 ms and a first child taking 4200, the next
        // gets at most 800.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !running_->Wait(left)) {
            queue_.clear();
            return;  // the running child is reaped by its handle
        }
    }
}

}  // namespace zq
