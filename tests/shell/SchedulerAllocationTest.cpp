// Idle frames must not allocate: waiting tasks, repeating actions and an empty main-thread queue
// are all served from storage that exists after the first frames.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "runtime/VirtualFrameClock.h"
#include "shell/Scheduler.h"

namespace {
std::atomic<bool> countAllocations{false};
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    if (countAllocations.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Paired with the malloc above; the compiler cannot see that pairing.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace zq {
namespace {

Task Ticker(int* n) {
    for (;;) {
        co_await WaitFixedTick{};
        ++*n;
        co_await WaitEndOfFrame{};
        co_await WaitSeconds{0.05};
    }
}

TEST(SchedulerAllocation, IdleAndRepeatingFramesAllocateNothing) {
    VirtualFrameClock clock(1.0 / 60);
    FrameLoop loop(clock);
    Scheduler scheduler(loop);
    int runs = 0, ticks = 0;
    for (int i = 0; i < 50; ++i) scheduler.Post([&runs] { ++runs; }, 0.0f, 0.1f);
    for (int i = 0; i < 50; ++i) scheduler.Post([] {}, 1000.0f);  // long idle waits
    for (int i = 0; i < 20; ++i) scheduler.Post(Ticker(&ticks));
    loop.RunFrames(60);  // warm-up: the wait queues reach their working size

    allocations = 0;
    countAllocations = true;
    loop.RunFrames(600);
    countAllocations = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_GT(runs, 50 * 90);
    EXPECT_GT(ticks, 20 * 100);
}

}  // namespace
}  // namespace zq
