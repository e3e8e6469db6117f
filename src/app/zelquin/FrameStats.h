#pragma once
// Figures of the frames a player sees while a round is on (--frame-stats): frames presented per
// second of real time, page faults per frame, private memory at its largest and, when asked,
// the pixels shaded per frame over the window's pixels. Printed once at the end of the run.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "runtime/FrameLoop.h"
#include "runtime/gfx/PixelCountingRenderer.h"

namespace zq {

class FrameStats {
public:
    // `inRound` tells whether the frame just presented belongs to a round; `uploads` (may be
    // empty) counts the renderer's texture uploads so far.
    FrameStats(FrameLoop& loop, std::function<bool()> inRound, const PixelCountingRenderer* pixels,
               std::function<std::uint64_t()> uploads);

    // The figures as one line each.
    std::string Summary() const;

private:
    void OnPresented();

    std::function<bool()> inRound_;
    std::function<std::uint64_t()> uploadCount_;
    std::uint64_t uploads_ = 0, lastUploads_ = 0;
    const PixelCountingRenderer* pixels_;
    FrameLoop::Registration hook_;
    bool counting_ = false;
    std::chrono::steady_clock::time_point last_;
    double roundSec_ = 0.0;
    std::uint64_t frames_ = 0;
    std::uint64_t faults_ = 0, lastFaults_ = 0;
    std::uint64_t ussPeak_ = 0, rssPeak_ = 0;
    // CPU seconds by thread name at the round's first frame, and what the rounds used.
    std::map<std::string, double> cpuAtStart_, cpuUsed_;
    double nextSampleSec_ = 0.0;
    PixelCountingRenderer::Counts pixelsAtStart_, pixelsCounted_;
};

}  // namespace zq
