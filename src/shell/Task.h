#pragma once
// A resumable task: a C++20 coroutine driven by the Scheduler, one frame-clock wait at a time.
//
//   Task Blink(Scheduler& s, std::shared_ptr<Node> node) {   // parameters by value
//       for (int i = 0; i < 3; ++i) {
//           node->SetActive(false);
//           co_await WaitSeconds{0.2};
//           node->SetActive(true);
//           co_await WaitSeconds{0.2};
//       }
//       co_await WaitEndOfFrame{};
//   }
//   scheduler.Post(Blink(scheduler, node));
//
// A task starts when it is posted (or awaited by a running task) and runs up to its first wait.
// `co_await child` runs the child to its end and then resumes the parent; a failure thrown by
// the child is rethrown at that `co_await`. A task must not hold references to anything that
// can die before it: the scheduler may destroy a stopped task at any wait.
#include <coroutine>
#include <exception>
#include <utility>

namespace zq {

class Scheduler;
namespace detail {
struct TaskState;
}

class [[nodiscard]] Task {
public:
    struct promise_type {
        detail::TaskState* state = nullptr;  // the posted root task this frame runs under
        std::coroutine_handle<> continuation;  // the parent awaiting this task, if any
        std::exception_ptr failure;

        Task get_return_object() noexcept { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() const noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) const noexcept {
                if (auto parent = h.promise().continuation) return parent;
                return std::noop_coroutine();
            }
            void await_resume() const noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { failure = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() {
        if (handle_) handle_.destroy();
    }

    bool IsValid() const { return static_cast<bool>(handle_); }
    bool IsDone() const { return !handle_ || handle_.done(); }

    struct ChildAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) const noexcept {
            child.promise().state = parent.promise().state;
            child.promise().continuation = parent;
            return child;
        }
        void await_resume() const {
            if (child && child.promise().failure) std::rethrow_exception(child.promise().failure);
        }
    };
    ChildAwaiter operator co_await() & noexcept { return {handle_}; }
    ChildAwaiter operator co_await() && noexcept { return {handle_}; }

private:
    friend class Scheduler;
    explicit Task(Handle h) noexcept : handle_(h) {}
    Handle handle_;
};

// Resumes in the first frame in which at least `seconds` of the frame clock have passed;
// never in the frame that started the wait.
struct WaitSeconds {
    double seconds = 0.0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const;
    void await_resume() const noexcept {}
};

// Resumes at the next fixed-rate tick of the frame loop.
struct WaitFixedTick {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const;
    void await_resume() const noexcept {}
};

// Resumes after the ordinary per-frame updates of the current frame (of the next one when the
// end-of-frame stage is already running).
struct WaitEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const;
    void await_resume() const noexcept {}
};

}  // namespace zq
