#pragma once
// The single service for deferred and repeating work on the main thread, and the bridge for
// callbacks that arrive on other threads. Timing is in seconds of the frame clock.
//
//   Post(f)                 runs f now, before Post returns
//   Post(f, delaySec)       runs f once, in the first frame at least delaySec later (0: next frame)
//   Post(f, delay, interval) runs f after delay, then every interval; an f returning bool ends
//                           after the first false, an f returning void runs until stopped
//   Post(task)              starts a Task; it runs to its first wait now
//   Stop(handle)            the task never runs again (finished tasks and unknown handles: no-op)
//   RunInMainThread(f)      any thread: f runs in the next main-thread drain of the frame loop
//
// A task that throws ends there; the failure is logged and the frame goes on.
#include <atomic>
#include <concepts>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/FrameLoop.h"
#include "shell/Task.h"

namespace zq {

class TaskHandle {
public:
    TaskHandle() = default;
    bool IsValid() const { return id_ != 0; }
    std::uint64_t Id() const { return id_; }
    bool operator==(const TaskHandle&) const = default;

private:
    friend class Scheduler;
    explicit TaskHandle(std::uint64_t id) : id_(id) {}
    std::uint64_t id_ = 0;
};

class Scheduler {
public:
    explicit Scheduler(FrameLoop& loop);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    template <std::invocable F>
    TaskHandle Post(F&& task) {
        return PostNow(Wrap(std::forward<F>(task)));
    }
    template <std::invocable F>
    TaskHandle Post(F&& task, float delaySec) {
        return PostDelayed(Wrap(std::forward<F>(task)), delaySec);
    }
    template <std::invocable F>
    TaskHandle Post(F&& task, float delaySec, float intervalSec) {
        if constexpr (std::is_convertible_v<std::invoke_result_t<F&>, bool>) {
            return PostRepeating(std::function<bool()>(std::forward<F>(task)), delaySec, intervalSec);
        } else {
            std::function<void()> action(std::forward<F>(task));
            return PostRepeating(
                [action = std::move(action)] {
                    action();
                    return true;
                },
                delaySec, intervalSec);
        }
    }
    TaskHandle Post(Task routine);

    void Stop(TaskHandle handle);
    // The task was posted, has not finished and was not stopped.
    bool IsRunning(TaskHandle handle) const;
    // Tasks currently waiting (or running).
    std::size_t TaskCount() const { return tasks_.size(); }

    // Thread-safe. A null action is ignored.
    void RunInMainThread(std::function<void()> action);

    FrameClock& Clock() { return clock_; }

private:
    friend struct WaitSeconds;
    friend struct WaitFixedTick;
    friend struct WaitEndOfFrame;

    struct SecondsWait {
        double wakeSec;
        std::uint64_t frame;  // frame that started the wait: it never resumes in that frame
        std::uint64_t seq;
        std::uint64_t id;
    };
    struct Wake {
        std::uint64_t id;
        std::uint64_t seq;
    };

    template <class F>
    static std::function<void()> Wrap(F&& f) {
        if constexpr (std::is_same_v<std::decay_t<F>, std::function<void()>>) {
            return std::function<void()>(std::forward<F>(f));
        } else {
            return [fn = std::forward<F>(f)]() mutable { static_cast<void>(std::invoke(fn)); };
        }
    }

    TaskHandle PostNow(std::function<void()> action);
    TaskHandle PostDelayed(std::function<void()> action, float delaySec);
    TaskHandle PostRepeating(std::function<bool()> predicate, float delaySec, float intervalSec);

    void AddSecondsWait(detail::TaskState& state, std::coroutine_handle<> leaf, double seconds);
    void AddFixedWait(detail::TaskState& state, std::coroutine_handle<> leaf);
    void AddEndOfFrameWait(detail::TaskState& state, std::coroutine_handle<> leaf);

    void Resume(std::uint64_t id, std::uint64_t seq);
    void AfterRun(detail::TaskState& state);
    void Erase(std::uint64_t id);
    void ResumeFixed();
    void DrainMainThread();
    void ResumeDueSeconds();
    void ResumeEndOfFrame();

    FrameClock& clock_;
    std::unordered_map<std::uint64_t, std::unique_ptr<detail::TaskState>> tasks_;
    std::uint64_t nextId_ = 1;
    std::uint64_t nextSeq_ = 1;
    std::vector<SecondsWait> secondsHeap_;
    std::vector<SecondsWait> secondsDeferred_;
    std::vector<Wake> fixedWaits_, fixedRunning_;
    std::vector<Wake> endOfFrameWaits_, endOfFrameRunning_;

    std::mutex mainThreadMutex_;
    std::deque<std::function<void()>> runOnMainThread_;
    std::atomic<std::size_t> mainThreadPending_{0};

    FrameLoop::Registration fixedHook_, drainHook_, waitsHook_, endOfFrameHook_;
};

}  // namespace zq
