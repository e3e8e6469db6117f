/*
 * Drives the frame loop with a virtual clock, whose frame length the test sets, and once with the
 * real one. Hooks are added per stage, and each Add returns a Registration that keeps its hook
 * alive; the tests record what ran and compare it with the expected order or count. They cover
 * fixed-tick catch-up, changes to the hook list during a pass, registration lifetime, throwing
 * hooks and quitting.
 */
#include "runtime/FrameLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/RealFrameClock.h"
#include "runtime/VirtualFrameClock.h"

namespace zq {
namespace {

TEST(FrameLoop, RunsStagesInOrderWithDueFixedTicks) {
    // The fixed step is 0.02 s. The first frame of 0.05 s pays for two ticks and leaves 0.01 s
    // over; the second brings that to 0.06 s, enough for three more.
    VirtualFrameClock clock(0.05);
    FrameLoop loop(clock);
    std::vector<std::string> log;
    // The registrations have to be kept, because dropping one removes its hook.
    std::vector<FrameLoop::Registration> regs;
    // Registered out of order on purpose: the stage decides, not the registration.
    for (FrameStage stage :
         {FrameStage::Present, FrameStage::RenderUi, FrameStage::RenderWorld, FrameStage::EndOfFrame, FrameStage::Update,
          FrameStage::Waits, FrameStage::MainThread, FrameStage::FixedTick, FrameStage::Input})
        regs.push_back(loop.Add(stage, [&log, stage] { log.emplace_back(FrameStageName(stage)); }));
    loop.RunFrame();  // 0.05 s: two fixed ticks are due
    EXPECT_EQ(log, (std::vector<std::string>{"INPUT", "FIXED_TICK", "FIXED_TICK", "MAIN_THREAD", "WAITS", "UPDATE",
                                             "END_OF_FRAME", "RENDER_WORLD", "RENDER_UI", "PRESENT"}));
    EXPECT_EQ(clock.FrameCount(), 1u);
    EXPECT_FLOAT_EQ(clock.TimeSec(), 0.05f);
    EXPECT_FLOAT_EQ(clock.DeltaTimeSec(), 0.05f);
    loop.RunFrame();  // 0.10 s: ticks 3, 4 and 5
    EXPECT_EQ(loop.FixedTickCount(), 5u);
}

TEST(FrameLoop, LongStallRunsAtMostTheCapOfFixedTicks) {
    VirtualFrameClock clock(0.01);
    FrameLoop loop(clock);
    int ticks = 0;
    auto r = loop.Add(FrameStage::FixedTick, [&] { ++ticks; });
    loop.SetMaxFixedTicksPerFrame(10);
    // Five seconds would be worth 250 ticks of 0.02 s. Ten run and the remaining time is
    // discarded, so the next frame adds just one.
    clock.SetFrameDelta(5.0);
    loop.RunFrame();
    EXPECT_EQ(ticks, 10);
    clock.SetFrameDelta(0.02);
    loop.RunFrame();  // back to one tick per 0.02 s frame, without catching up the dropped ones
    EXPECT_EQ(ticks, 11);
}

TEST(FrameLoop, HooksAddedOrRemovedWhileRunning) {
    VirtualFrameClock clock;
    FrameLoop loop(clock);
    std::vector<std::string> log;
    // Declared before the hooks because the lambdas capture them by reference and reset or assign
    // them while the frame runs.
    FrameLoop::Registration a, b, c, added;
    a = loop.Add(FrameStage::Update, [&] {
        log.push_back("a");
        if (clock.FrameCount() == 1) {
            b.Reset();  // a later hook removed in the same pass: it must not run
            // A hook added during a pass of its own stage waits for the next frame, so the first
            // log has no "added".
            added = loop.Add(FrameStage::Update, [&] { log.push_back("added"); });
        }
    });
    b = loop.Add(FrameStage::Update, [&] { log.push_back("b"); });
    c = loop.Add(FrameStage::Update, [&] {
        log.push_back("c");
        c.Reset();  // removes itself while it runs
    });
    loop.RunFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
    log.clear();
    loop.RunFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "added"}));
    EXPECT_FALSE(b.IsActive());
    EXPECT_TRUE(a.IsActive());
}

TEST(FrameLoop, MovedRegistrationKeepsTheHookAndDeathRemovesIt) {
    VirtualFrameClock clock;
    int runs = 0;
    FrameLoop::Registration outlives;
    {
        FrameLoop loop(clock);
        {
            auto r = loop.Add(FrameStage::Update, [&] { ++runs; });
            // After the move, r is destroyed at the end of this block; that must not take the hook
            // along, which now belongs to outlives.
            outlives = std::move(r);
        }
        loop.RunFrame();
        EXPECT_EQ(runs, 1);
        {
            auto gone = loop.Add(FrameStage::Update, [&] { runs += 100; });
        }
        loop.RunFrame();
        EXPECT_EQ(runs, 2);
    }
    outlives.Reset();  // the loop is gone: harmless
    EXPECT_FALSE(outlives.IsActive());
}

TEST(FrameLoop, FailingHookIsLoggedAndTheFrameContinues) {
    VirtualFrameClock clock;
    FrameLoop loop(clock);
    int after = 0;
    auto bad = loop.Add(FrameStage::Update, [] { throw std::runtime_error("broken step"); });
    auto good = loop.Add(FrameStage::Update, [&] { ++after; });
    auto present = loop.Add(FrameStage::Present, [&] { ++after; });
    EXPECT_NO_THROW(loop.RunFrame());
    // One count comes from the same stage as the failing hook and one from a later stage, so
    // neither is skipped.
    EXPECT_EQ(after, 2);
}

TEST(FrameLoop, RunStopsOnQuitFromAHook) {
    RealFrameClock clock;
    FrameLoop loop(clock);
    auto stop = loop.Add(FrameStage::Update, [&] {
        if (clock.FrameCount() == 3) loop.Quit();
    });
    loop.Run();
    // Quitting during frame 3 means that no fourth frame starts.
    EXPECT_EQ(clock.FrameCount(), 3u);
    EXPECT_GE(clock.TimeSecPrecise(), 0.0);
}

TEST(VirtualFrameClock, RejectsNegativeOrNaNDeltas) {
    VirtualFrameClock clock;
    EXPECT_THROW(clock.SetFrameDelta(-0.1), std::invalid_argument);
    // NaN compares false with everything, so a plain "less than zero" check would let it through.
    EXPECT_THROW(clock.Advance(std::nan("")), std::invalid_argument);
    clock.Advance(0.25);
    // Exactly 0.25 shows that the refused calls did not move the time.
    EXPECT_DOUBLE_EQ(clock.TimeSecPrecise(), 0.25);
}

}  // namespace
}  // namespace zq
