#pragma once
// Runs frames until a condition holds; on failure says what it waited for and for how long.
//
// Two limits. `clockSec` counts seconds of the loop's frame clock: on a virtual clock a frame
// lasts the same on a loaded machine as on a quiet one, so use it for what the client's own
// timers decide (a delay, a retry, a fade). What also waits on another thread (a server, a
// socket, a download) moves in real time, however fast the virtual clock runs: leave `clockSec`
// open for those, and the wall limit only stops a test that hangs; it is never a timing check.
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "runtime/FrameClock.h"
#include "runtime/FrameLoop.h"

namespace zq::test {

struct Wait {
    double clockSec = std::numeric_limits<double>::infinity();  // frame-clock seconds from the start
    double wallSec = 60.0;                                      // real seconds before it counts as hung
    std::chrono::milliseconds pause{1};                         // real pause after a frame, for other threads
};

// Runs `step()` (one frame) until `done()` holds. `clock` (may be null: no clock limit) is the
// clock the frames move.
template <class Step, class Done>
::testing::AssertionResult StepUntil(std::string_view what, Step&& step, Done&& done, const Wait& wait = {},
                                     const FrameClock* clock = nullptr) {
    const auto wallStart = std::chrono::steady_clock::now();
    const double clockStart = clock ? clock->TimeSecPrecise() : 0.0;
    long frames = 0;
    for (;;) {
        if (done()) return ::testing::AssertionSuccess();
        const double wallSec = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        const double clockSec = clock ? clock->TimeSecPrecise() - clockStart : 0.0;
        if (clockSec > wait.clockSec || wallSec > wait.wallSec) {
            char figures[160];
            std::snprintf(figures, sizeof figures, "%.2f s on the frame clock, %.1f s of wall time, %ld frames", clockSec,
                          wallSec, frames);
            return ::testing::AssertionFailure()
                   << "still waiting for " << what << " after " << figures << " ("
                   << (clockSec > wait.clockSec ? "frame-clock" : "wall-clock") << " limit reached)";
        }
        step();
        ++frames;
        if (wait.pause.count() > 0) std::this_thread::sleep_for(wait.pause);
    }
}

// The same on a frame loop, whose clock sets the frame-clock limit.
template <class Done>
::testing::AssertionResult RunUntil(FrameLoop& loop, std::string_view what, Done&& done, const Wait& wait = {}) {
    return StepUntil(
        what, [&loop] { loop.RunFrame(); }, std::forward<Done>(done), wait, &loop.Clock());
}

// Runs frames for `clockSec` seconds of the loop's clock (a settling time, not a wait for something).
inline void RunFor(FrameLoop& loop, double clockSec, std::chrono::milliseconds pause = std::chrono::milliseconds(1)) {
    const double end = loop.Clock().TimeSecPrecise() + clockSec;
    while (loop.Clock().TimeSecPrecise() < end) {
        loop.RunFrame();
        if (pause.count() > 0) std::this_thread::sleep_for(pause);
    }
}

}  // namespace zq::test
