/*
 * Runs coroutines as tasks, each owned by tasks_ under an id that is not reused. A task runs until
 * it awaits one of the Wait types, whose await_suspend stores the frame to resume and queues the
 * id with a fresh sequence number. The frame loop hooks empty those queues at their stages and
 * call Resume, which drops entries whose task is gone or whose number is out of date. Stop can
 * therefore leave queue entries behind. Other threads may only enter through RunInMainThread, as
 * the rest of the state has no lock.
 */
#include "shell/Scheduler.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "shell/Logger.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("Scheduler");

// Frame times are sums of float-sized steps; a wait of 0.1 s must be over after 0.1 s of frames.
constexpr double WAIT_TOLERANCE_SEC = 1e-6;

// The standard heap keeps its greatest element in front, so ordering by "later" puts the earliest
// wake there. Equal times fall back to the order in which the waits began: (2.0, seq 5), (2.0, seq
// 4) and (1.5, seq 9) come out as 9, 4, 5.
bool Later(const auto& a, const auto& b) {
    return a.wakeSec != b.wakeSec ? a.wakeSec > b.wakeSec : a.seq > b.seq;
}

void LogFailure(const char* what, std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        LOG.Error(what, e);
    } catch (...) {
        LOG.Error(std::string(what) + ": unknown failure");
    }
}

Task DelayedOnce(std::function<void()> action, double delaySec) {
    co_await WaitSeconds{delaySec};
    action();
}

// Each interval starts when the predicate has returned, not on a fixed grid. With an interval of 1
// s, a run due at 1.0 that happens in a frame at 1.016 is followed by one due at 2.016. An
// interval of 0 gives one run per frame.
Task Repeating(std::function<bool()> predicate, double delaySec, double intervalSec) {
    co_await WaitSeconds{delaySec};
    while (predicate()) co_await WaitSeconds{intervalSec};
}
}  // namespace

namespace detail {
struct TaskState {
    Scheduler* scheduler;
    std::uint64_t id;
    Task root;
    std::coroutine_handle<> leaf;  // the innermost frame to resume
    std::uint64_t waitSeq = 0;     // identifies the one wait this task is in; 0 = none
    int running = 0;
    bool stopped = false;
};

// The state pointer is set by Post, so awaiting one of these waits outside a posted task throws
// here instead of following a null pointer.
detail::TaskState& StateOf(Task::Handle h) {
    detail::TaskState* state = h.promise().state;
    if (!state) throw std::logic_error("a task waits without being posted to a scheduler");
    return *state;
}
}  // namespace detail

void WaitSeconds::await_suspend(Task::Handle h) const {
    auto& state = detail::StateOf(h);
    state.scheduler->AddSecondsWait(state, h, seconds);
}

void WaitFixedTick::await_suspend(Task::Handle h) const {
    auto& state = detail::StateOf(h);
    state.scheduler->AddFixedWait(state, h);
}

void WaitEndOfFrame::await_suspend(Task::Handle h) const {
    auto& state = detail::StateOf(h);
    state.scheduler->AddEndOfFrameWait(state, h);
}

Scheduler::Scheduler(FrameLoop& loop) : clock_(loop.Clock()) {
    fixedHook_ = loop.Add(FrameStage::FixedTick, [this] { ResumeFixed(); });
    drainHook_ = loop.Add(FrameStage::MainThread, [this] { DrainMainThread(); });
    waitsHook_ = loop.Add(FrameStage::Waits, [this] { ResumeDueSeconds(); });
    endOfFrameHook_ = loop.Add(FrameStage::EndOfFrame, [this] { ResumeEndOfFrame(); });
}

Scheduler::~Scheduler() {
    // Destroying a frame runs its destructors, which may call back into Stop or Post.
    auto tasks = std::move(tasks_);
    // A moved-from map has no guaranteed content, so it is cleared explicitly. Calls to Stop made
    // while the frames are destroyed then find no task.
    tasks_.clear();
    tasks.clear();
}

// The action is finished by the time the handle is returned and never enters tasks_, so Stop does
// nothing with it and IsRunning is false.
TaskHandle Scheduler::PostNow(std::function<void()> action) {
    const TaskHandle handle(nextId_++);
    if (!action) return handle;
    try {
        action();
    } catch (...) {
        LogFailure("task failed", std::current_exception());
    }
    return handle;
}

TaskHandle Scheduler::PostDelayed(std::function<void()> action, float delaySec) {
    if (!action) return TaskHandle(nextId_++);
    return Post(DelayedOnce(std::move(action), delaySec));
}

TaskHandle Scheduler::PostRepeating(std::function<bool()> predicate, float delaySec, float intervalSec) {
    if (!predicate) return TaskHandle(nextId_++);
    return Post(Repeating(std::move(predicate), delaySec, intervalSec));
}

TaskHandle Scheduler::Post(Task routine) {
    const std::uint64_t id = nextId_++;
    // An empty or finished routine still uses up an id, so the caller gets a valid handle that is
    // simply not running.
    if (!routine.IsValid() || routine.IsDone()) return TaskHandle(id);
    auto owned = std::make_unique<detail::TaskState>(detail::TaskState{this, id, std::move(routine), {}});
    detail::TaskState& state = *owned;
    // The state lives on the heap, so this pointer stays good when the map rehashes. It must be
    // set before the first resume, because the routine may reach a wait at once.
    state.root.handle_.promise().state = &state;
    state.leaf = state.root.handle_;
    tasks_.emplace(id, std::move(owned));
    // While running is above zero, Stop only marks the task. Without the count, a task that stops
    // itself would destroy the frame it is executing in, and state would dangle below.
    ++state.running;
    state.leaf.resume();
    --state.running;
    AfterRun(state);
    return TaskHandle(id);
}

void Scheduler::Stop(TaskHandle handle) {
    auto it = tasks_.find(handle.id_);
    if (it == tasks_.end()) return;
    detail::TaskState& state = *it->second;
    state.stopped = true;
    // Zero matches no queued wait, since sequence numbers start at 1.
    state.waitSeq = 0;
    // A task that is on the stack (it stops itself, or it started the caller) is destroyed
    // when control comes back to the scheduler.
    if (state.running == 0) Erase(handle.id_);
}

bool Scheduler::IsRunning(TaskHandle handle) const {
    auto it = tasks_.find(handle.id_);
    return it != tasks_.end() && !it->second->stopped;
}

void Scheduler::Erase(std::uint64_t id) {
    auto it = tasks_.find(id);
    if (it == tasks_.end()) return;
    std::unique_ptr<detail::TaskState> doomed = std::move(it->second);
    tasks_.erase(it);
    // `doomed` (and the coroutine frames it owns) dies after the map is consistent again.
}

void Scheduler::AfterRun(detail::TaskState& state) {
    if (state.running > 0) return;
    const bool done = state.root.IsDone();
    // The exception is stored in the root coroutine's promise, so it has to be logged before Erase
    // destroys that frame.
    if (done && state.root.handle_.promise().failure) LogFailure("task failed", state.root.handle_.promise().failure);
    if (done || state.stopped) Erase(state.id);
}

void Scheduler::Resume(std::uint64_t id, std::uint64_t seq) {
    auto it = tasks_.find(id);
    if (it == tasks_.end()) return;
    detail::TaskState& state = *it->second;
    // The sequence number ties a queue entry to one particular wait: an entry queued with number 7
    // cannot wake a task that has since moved on to wait 8.
    if (state.stopped || state.waitSeq != seq || state.running > 0) return;
    // Cleared before resuming, so that a number found here afterwards belongs to a new wait begun
    // during this run.
    state.waitSeq = 0;
    auto leaf = std::exchange(state.leaf, {});
    ++state.running;
    leaf.resume();
    --state.running;
    AfterRun(state);
}

void Scheduler::AddSecondsWait(detail::TaskState& state, std::coroutine_handle<> leaf, double seconds) {
    // NaN would break the heap's ordering; negative waits are simply over by the next frame.
    if (!(seconds > 0.0)) seconds = 0.0;
    state.leaf = leaf;
    state.waitSeq = nextSeq_++;
    secondsHeap_.push_back({clock_.TimeSecPrecise() + seconds, clock_.FrameCount(), state.waitSeq, state.id});
    std::push_heap(secondsHeap_.begin(), secondsHeap_.end(), [](const auto& a, const auto& b) { return Later(a, b); });
}

void Scheduler::AddFixedWait(detail::TaskState& state, std::coroutine_handle<> leaf) {
    state.leaf = leaf;
    state.waitSeq = nextSeq_++;
    fixedWaits_.push_back({state.id, state.waitSeq});
}

void Scheduler::AddEndOfFrameWait(detail::TaskState& state, std::coroutine_handle<> leaf) {
    state.leaf = leaf;
    state.waitSeq = nextSeq_++;
    endOfFrameWaits_.push_back({state.id, state.waitSeq});
}

void Scheduler::ResumeFixed() {
    if (fixedWaits_.empty()) return;
    // Tasks that wait again during this tick go to the fresh list: they resume at the next tick.
    fixedRunning_.swap(fixedWaits_);
    // Resumed tasks append to fixedWaits_, which leaves the vector being iterated untouched.
    for (const Wake& w : fixedRunning_) Resume(w.id, w.seq);
    fixedRunning_.clear();
}

void Scheduler::ResumeEndOfFrame() {
    if (endOfFrameWaits_.empty()) return;
    // The swap serves the same purpose as in ResumeFixed: a task that waits again here resumes at
    // the next end of frame, not in this loop.
    endOfFrameRunning_.swap(endOfFrameWaits_);
    for (const Wake& w : endOfFrameRunning_) Resume(w.id, w.seq);
    endOfFrameRunning_.clear();
}

void Scheduler::ResumeDueSeconds() {
    const double now = clock_.TimeSecPrecise() + WAIT_TOLERANCE_SEC;
    const std::uint64_t frame = clock_.FrameCount();
    auto later = [](const auto& a, const auto& b) { return Later(a, b); };
    while (!secondsHeap_.empty() && secondsHeap_.front().wakeSec <= now) {
        std::pop_heap(secondsHeap_.begin(), secondsHeap_.end(), later);
        // Taken by value, because Resume can push a new wait and reallocate the heap.
        const SecondsWait due = secondsHeap_.back();
        secondsHeap_.pop_back();
        if (due.frame >= frame) {
            // Kept out of the heap until the loop ends, otherwise the same due entry would be
            // popped again forever. A zero wait started in frame 10 is put aside during frame 10
            // and resumes in frame 11. This also bounds the loop when a resumed task waits for 0
            // seconds again.
            secondsDeferred_.push_back(due);  // started in this frame: next frame at the earliest
            continue;
        }
        Resume(due.id, due.seq);
    }
    for (const SecondsWait& w : secondsDeferred_) {
        secondsHeap_.push_back(w);
        std::push_heap(secondsHeap_.begin(), secondsHeap_.end(), later);
    }
    secondsDeferred_.clear();
}

void Scheduler::RunInMainThread(std::function<void()> action) {
    if (!action) return;
    std::lock_guard lock(mainThreadMutex_);
    runOnMainThread_.push_back(std::move(action));
    // Raised under the same lock as the push, so the count and the queue agree whenever the mutex
    // is free.
    mainThreadPending_.fetch_add(1, std::memory_order_release);
}

void Scheduler::DrainMainThread() {
    // Frames with nothing queued skip the mutex. An action pushed just after this read stays
    // queued for the next drain.
    if (mainThreadPending_.load(std::memory_order_acquire) == 0) return;
    for (;;) {
        std::function<void()> action;
        {
            std::lock_guard lock(mainThreadMutex_);
            if (runOnMainThread_.empty()) return;
            // The action is moved out and the lock released before it runs, so it may call
            // RunInMainThread without deadlocking. Whatever it queues is run by this same drain,
            // which ends only when the queue is empty.
            action = std::move(runOnMainThread_.front());
            runOnMainThread_.pop_front();
            mainThreadPending_.fetch_sub(1, std::memory_order_relaxed);
        }
        try {
            action();
        } catch (...) {
            LogFailure("main-thread action failed", std::current_exception());
        }
    }
}

}  // namespace zq
