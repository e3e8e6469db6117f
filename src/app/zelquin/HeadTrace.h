#pragma once
// The own worm's head as each round frame drew it (--head-trace FILE), one CSV line a frame:
// where it was in the world and on the screen, the server frame it was drawn from and whether the
// worm was speeding up (its speed changes on purpose then). Read by
// bench/jitter/head_motion.py to judge how smoothly the head moves.
#include <chrono>
#include <fstream>
#include <string>

#include "runtime/FrameLoop.h"

namespace zq {

class GameApp;

class HeadTrace {
public:
    static constexpr const char* HEADER =
        "frame,clock_s,real_s,alive,world_x,world_y,screen_x,screen_y,px_per_unit,server_frame,lerp_t,haste";

    // Throws std::runtime_error when `path` cannot be written.
    HeadTrace(FrameLoop& loop, GameApp& app, const std::string& path);

private:
    void OnPresented();

    FrameLoop& loop_;
    GameApp& app_;
    std::ofstream out_;
    std::chrono::steady_clock::time_point start_;
    FrameLoop::Registration hook_;
};

}  // namespace zq
