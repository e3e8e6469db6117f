/*
 * Checks the scheduler frame by frame: delayed and repeating actions, coroutine tasks with their
 * waits, stopping, failures, and actions handed over from other threads. A virtual clock moves by
 * a fixed step per frame, so the tests can name the exact frame in which something runs. Posted
 * work starts in the Post call itself unless a delay is given; everything later happens while the
 * loop runs frames. Most tests share the fixture, and those that need another step build their own
 * clock, loop and scheduler.
 */
#include "shell/Scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "runtime/VirtualFrameClock.h"

namespace zq {
namespace {

// The order of members matters: the loop is built on the clock and the scheduler on the loop, and
// destruction runs the other way round.
struct SchedulerFixture : ::testing::Test {
    VirtualFrameClock clock{0.1};
    FrameLoop loop{clock};
    Scheduler scheduler{loop};

    // Frame numbers (1-based) in which `counter` changed, over `frames` frames.
    std::vector<std::uint64_t> FramesWhere(const int& counter, int frames) {
        std::vector<std::uint64_t> hits;
        // The counter comes in by reference, so changes made by tasks during a frame are seen.
        // Several changes within one frame give a single entry.
        int last = counter;
        for (int i = 0; i < frames; ++i) {
            loop.RunFrame();
            if (counter != last) hits.push_back(clock.FrameCount());
            last = counter;
        }
        return hits;
    }
};

// Without a delay the action runs inside Post, so the returned handle is already finished.
TEST_F(SchedulerFixture, PostRunsAtOnceAndLeavesAFinishedHandle) {
    int runs = 0;
    TaskHandle h = scheduler.Post([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(scheduler.IsRunning(h));
    scheduler.Stop(h);  // stopping a finished task is harmless
    loop.RunFrames(3);
    EXPECT_EQ(runs, 1);
}

TEST_F(SchedulerFixture, DelayedPostRunsInTheFirstFrameWhereTheDelayHasPassed) {
    struct Case {
        double frameDelta;
        float delay;
        std::uint64_t frame;
    };
    const Case cases[] = {
        {0.1, 0.0f, 1},   // a delay of 0 means the next frame
        {0.1, 0.1f, 1},   // 0.1f is slightly above 0.1: still due after one 0.1 s frame
        {0.1, 0.15f, 2},
        {0.05, 0.1f, 2},
        {0.02, 1.0f, 50},
        {0.0, 0.0f, 1},   // zero-length frames still move to the next frame
        {0.1, -3.0f, 1},  // a negative or NaN delay is no delay
        {0.1, std::numeric_limits<float>::quiet_NaN(), 1},
    };
    // Each case has its own clock, so frame counts start afresh. For example a delay of 0.15 s is
    // not over after one frame of 0.1 s but is after two, at 0.2 s.
    for (const Case& c : cases) {
        VirtualFrameClock clk{c.frameDelta};
        FrameLoop fl{clk};
        Scheduler s{fl};
        int runs = 0;
        s.Post([&] { ++runs; }, c.delay);
        EXPECT_EQ(runs, 0);
        std::uint64_t ranIn = 0;
        // The limit of 200 frames makes an action that never runs fail with frame 0 instead of
        // hanging the test.
        for (int i = 0; i < 200 && runs == 0; ++i) {
            fl.RunFrame();
            if (runs) ranIn = clk.FrameCount();
        }
        EXPECT_EQ(ranIn, c.frame) << "delta " << c.frameDelta << " delay " << c.delay;
        // Five more frames show that a delayed action without an interval runs only once.
        fl.RunFrames(5);
        EXPECT_EQ(runs, 1);
    }
}

TEST_F(SchedulerFixture, DelayZeroPostedFromInsideAFrameWaitsForTheNextFrame) {
    int runs = 0;
    std::uint64_t ranIn = 0;
    // Posts from an early stage of frame 2. Without the next-frame rule, the action could still
    // run later in that same frame.
    auto hook = loop.Add(FrameStage::MainThread, [&] {
        if (clock.FrameCount() == 2)
            scheduler.Post([&] { ++runs, ranIn = clock.FrameCount(); }, 0.0f);
    });
    loop.RunFrames(4);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranIn, 3u);
}

TEST_F(SchedulerFixture, RepeatingPostRunsNextFrameThenEveryInterval) {
    clock.SetFrameDelta(1.0);
    int runs = 0;
    TaskHandle h = scheduler.Post([&] { ++runs; }, 0.0f, 60.0f);
    // With frames of 1 s, the first run is in frame 1 and the interval of 60 s adds 60 frames each
    // time; the fourth run, in frame 181, lies outside the 130 frames.
    EXPECT_EQ(FramesWhere(runs, 130), (std::vector<std::uint64_t>{1, 61, 121}));
    EXPECT_TRUE(scheduler.IsRunning(h));
}

TEST_F(SchedulerFixture, PredicateRepeatsUntilItReturnsFalse) {
    int runs = 0;
    // The first call already returns false (1 < 1), so the action runs once and the repetition
    // ends. An interval of 0 would otherwise mean every frame.
    scheduler.Post([&] { return ++runs < 1; }, 0.0f, 0.0f);
    loop.RunFrames(5);
    EXPECT_EQ(runs, 1);

    int more = 0;
    TaskHandle h = scheduler.Post([&] { return ++more < 3; }, 0.2f, 0.1f);
    // Posted at 0.5 s (frame 5): first run at 0.7 s, then every 0.1 s until the third run.
    EXPECT_EQ(FramesWhere(more, 10), (std::vector<std::uint64_t>{7, 8, 9}));
    EXPECT_FALSE(scheduler.IsRunning(h));
    EXPECT_EQ(scheduler.TaskCount(), 0u);
}

TEST_F(SchedulerFixture, StopBetweenRunsPreventsEveryLaterRun) {
    int runs = 0;
    // Runs in frame 1 and would be due again in frame 4; the stop comes after frame 2.
    TaskHandle h = scheduler.Post([&] { ++runs; }, 0.0f, 0.3f);
    loop.RunFrames(2);
    EXPECT_EQ(runs, 1);
    scheduler.Stop(h);
    EXPECT_FALSE(scheduler.IsRunning(h));
    loop.RunFrames(20);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(scheduler.TaskCount(), 0u);
}

TEST_F(SchedulerFixture, TaskStopsItselfAndOtherTasks) {
    int selfRuns = 0;
    TaskHandle self;
    // The lambda reads self by reference, so the handle must be assigned before the first run. The
    // delay of 0 ensures that, while a Post without a delay would run before the assignment.
    self = scheduler.Post(
        [&] {
            if (++selfRuns == 2) scheduler.Stop(self);
        },
        0.0f, 0.0f);

    // The -1 shows whether the stopping action ran at all. It is due in frame 3, and the check
    // asks for at least 2 runs because the victim may come before or after it in that frame.
    int victimRuns = 0, victimRunsAtStop = -1;
    TaskHandle victim = scheduler.Post([&] { ++victimRuns; }, 0.0f, 0.0f);
    scheduler.Post(
        [&] {
            scheduler.Stop(victim);
            victimRunsAtStop = victimRuns;
        },
        0.25f);

    loop.RunFrames(10);
    EXPECT_EQ(selfRuns, 2);
    EXPECT_GE(victimRunsAtStop, 2);
    EXPECT_EQ(victimRuns, victimRunsAtStop);
    EXPECT_EQ(scheduler.TaskCount(), 0u);
}

// The shared pointer serves as a probe: its use count tells whether the coroutine frame still
// exists. The loop never ends by itself, so only destroying the frame can release the copies.
Task WaitForever(std::shared_ptr<int> alive, int* resumed) {
    auto guard = alive;  // dropped when the frame is destroyed
    for (;;) {
        co_await WaitSeconds{0.0};
        ++*resumed;
    }
}

// Moves its pointer into the child, so the copies counted afterwards belong to the child's frame.
Task Parent(std::shared_ptr<int> alive, int* resumed) { co_await WaitForever(std::move(alive), resumed); }

TEST_F(SchedulerFixture, StoppingATaskDestroysItsFramesIncludingChildren) {
    auto alive = std::make_shared<int>(0);
    int resumed = 0;
    TaskHandle h = scheduler.Post(Parent(alive, &resumed));
    loop.RunFrames(3);
    EXPECT_EQ(resumed, 3);
    EXPECT_GT(alive.use_count(), 1);
    scheduler.Stop(h);
    // The count is back to one directly after Stop, without another frame, so both the parent and
    // the child it waits for are destroyed at once.
    EXPECT_EQ(alive.use_count(), 1);
    loop.RunFrames(3);
    EXPECT_EQ(resumed, 3);
}

// Log and clock come in as pointers, which the coroutine frame copies; what they point to must
// outlive the task.
Task Child(std::vector<std::string>* log, FrameClock* clock) {
    log->push_back("child start " + std::to_string(clock->FrameCount()));
    co_await WaitSeconds{0.25};
    log->push_back("child end " + std::to_string(clock->FrameCount()));
}

Task Routine(std::vector<std::string>* log, FrameClock* clock) {
    log->push_back("start " + std::to_string(clock->FrameCount()));
    co_await Child(log, clock);
    log->push_back("after child " + std::to_string(clock->FrameCount()));
    co_await WaitEndOfFrame{};
    log->push_back("end of frame " + std::to_string(clock->FrameCount()));
    co_await WaitSeconds{0.0};
    log->push_back("next frame " + std::to_string(clock->FrameCount()));
}

TEST_F(SchedulerFixture, RoutineRunsToFirstWaitAtOnceAndAwaitsChildren) {
    std::vector<std::string> log;
    // Runs through the parent into the child, up to the child's first wait, before any frame;
    // hence both entries with 0.
    TaskHandle h = scheduler.Post(Routine(&log, &clock));
    EXPECT_EQ(log, (std::vector<std::string>{"start 0", "child start 0"}));
    EXPECT_TRUE(scheduler.IsRunning(h));
    // The 0.25 s wait is over in frame 3, at 0.3 s. The parent goes on in that same frame and also
    // reaches the end-of-frame wait in time, so only the last wait moves to frame 4.
    loop.RunFrames(4);
    EXPECT_EQ(log, (std::vector<std::string>{"start 0", "child start 0", "child end 3", "after child 3",
                                             "end of frame 3", "next frame 4"}));
    EXPECT_FALSE(scheduler.IsRunning(h));
}

TEST_F(SchedulerFixture, EndOfFrameResumesAfterUpdatesOfTheSameFrame) {
    std::vector<std::string> order;
    auto update = loop.Add(FrameStage::Update, [&] { order.push_back("update"); });
    auto render = loop.Add(FrameStage::RenderWorld, [&] { order.push_back("render"); });
    // The lambda takes its data as a parameter and captures nothing. Captures live in the lambda
    // object and not in the coroutine frame, so a task that outlived the lambda would read dead
    // memory.
    auto task = [](std::vector<std::string>* o) -> Task {
        co_await WaitEndOfFrame{};
        o->push_back("eof");
        co_await WaitEndOfFrame{};
        o->push_back("eof");
    };
    scheduler.Post(task(&order));
    loop.RunFrames(2);
    // End of frame means after the updates but before RenderWorld. A second such wait, started at
    // that point, must move on to the next frame.
    EXPECT_EQ(order, (std::vector<std::string>{"update", "eof", "render", "update", "eof", "render"}));
}

// A tick is due every 0.02 s. Ten frames of 0.01 s make 0.1 s and 5 ticks; four frames of 0.05 s
// make 0.2 s and 10 ticks.
TEST_F(SchedulerFixture, FixedTickWaitsFollowThe50HzTicks) {
    struct Case {
        double frameDelta;
        int frames;
        int resumes;
    };
    // 0.01 s frames: a tick every other frame; 0.05 s frames: 2 or 3 ticks per frame.
    const Case cases[] = {{0.01, 10, 5}, {0.05, 4, 10}, {0.02, 7, 7}};
    for (const Case& c : cases) {
        VirtualFrameClock clk{c.frameDelta};
        FrameLoop fl{clk};
        Scheduler s{fl};
        int resumes = 0;
        auto ticker = [](int* n) -> Task {
            for (;;) {
                co_await WaitFixedTick{};
                ++*n;
            }
        };
        s.Post(ticker(&resumes));
        fl.RunFrames(c.frames);
        EXPECT_EQ(resumes, c.resumes) << "delta " << c.frameDelta;
        // Equal counts show that no tick is missed, even when several fall into one frame and the
        // task has to wait again between them.
        EXPECT_EQ(static_cast<int>(fl.FixedTickCount()), c.resumes);
    }
}

TEST_F(SchedulerFixture, FailingTaskEndsAndTheFrameGoesOn) {
    int later = 0;
    auto failing = [](int* n) -> Task {
        co_await WaitSeconds{0.0};
        throw std::runtime_error("boom");
        ++*n;
    };
    TaskHandle h = scheduler.Post(failing(&later));
    // This one throws inside Post, so the test also shows that the exception does not reach the
    // caller.
    scheduler.Post([] { throw std::runtime_error("now"); });
    scheduler.Post([] { throw std::logic_error("delayed"); }, 0.0f);
    int survivor = 0;
    scheduler.Post([&] { ++survivor; }, 0.0f, 0.0f);
    EXPECT_NO_THROW(loop.RunFrames(3));
    EXPECT_EQ(later, 0);
    EXPECT_FALSE(scheduler.IsRunning(h));
    // One run in each of the three frames: the failures around it cost this task nothing.
    EXPECT_EQ(survivor, 3);
}

TEST_F(SchedulerFixture, ChildFailureIsRethrownInTheParent) {
    std::string caught;
    auto child = []() -> Task {
        co_await WaitSeconds{0.0};
        throw std::runtime_error("child failed");
    };
    // The child lambda is passed by value, so it lives in the parent's frame for as long as the
    // parent waits. The exception comes out of co_await, where an ordinary catch handles it.
    auto parent = [](decltype(child) c, std::string* out) -> Task {
        try {
            co_await c();
        } catch (const std::exception& e) {
            *out = e.what();
        }
    };
    scheduler.Post(parent(child, &caught));
    loop.RunFrames(2);
    EXPECT_EQ(caught, "child failed");
}

TEST_F(SchedulerFixture, ActionsQueuedDuringTheDrainRunInTheSameDrain) {
    std::vector<int> order;
    // The first action queues 3, which lands behind the 2 and 5 already waiting, and 3 then queues
    // 4; that gives 1, 2, 5, 3, 4. The action that throws must not keep 5 from running.
    scheduler.RunInMainThread([&] {
        order.push_back(1);
        scheduler.RunInMainThread([&] {
            order.push_back(3);
            scheduler.RunInMainThread([&] { order.push_back(4); });
        });
    });
    scheduler.RunInMainThread([&] { order.push_back(2); });
    scheduler.RunInMainThread(nullptr);  // ignored
    scheduler.RunInMainThread([] { throw std::runtime_error("one bad action"); });
    scheduler.RunInMainThread([&] { order.push_back(5); });
    int updatesBefore = 0;
    auto update = loop.Add(FrameStage::Update, [&] { updatesBefore = static_cast<int>(order.size()); });
    loop.RunFrame();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 5, 3, 4}));
    EXPECT_EQ(updatesBefore, 5);  // the whole chain ran in the drain, before the updates
}

TEST_F(SchedulerFixture, RunInMainThreadFromManyThreads) {
    constexpr int THREADS = 8, PER_THREAD = 2000;
    // One list per producer, though only the thread that runs the loop writes to them, because the
    // actions run during RunFrame. That is why the lists need no lock.
    std::vector<std::vector<int>> seen(THREADS);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            // The numbers t and i are captured by value, since both may have changed or gone by
            // the time the action runs.
            for (int i = 0; i < PER_THREAD; ++i) scheduler.RunInMainThread([&seen, t, i] { seen[t].push_back(i); });
        });
    }
    go = true;
    // Drain while the threads are still producing.
    while (true) {
        loop.RunFrame();
        std::size_t total = 0;
        for (auto& s : seen) total += s.size();
        // The loop ends only when all 16000 actions have arrived, so a lost action would keep it
        // going.
        if (total == THREADS * PER_THREAD) break;
        std::this_thread::yield();
    }
    for (auto& th : threads) th.join();
    // One more frame brings out anything run twice, which would push a list beyond 2000 entries.
    loop.RunFrame();
    for (int t = 0; t < THREADS; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(PER_THREAD));
        // Order is promised only within one thread; how the threads mix is left open.
        for (int i = 0; i < PER_THREAD; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;  // FIFO per producer
    }
}

}  // namespace
}  // namespace zq
