/*
 * Measures the frames presented during rounds and formats the totals as text. A Present hook asks
 * after each frame whether a round is on: the first frame of a round sets baselines, later ones
 * add the differences from them. Rounds are summed, not kept apart, which is done by shifting the
 * baselines back by what was already counted. Summary only reads the totals and can be called at
 * any point.
 */
#include "app/zelquin/FrameStats.h"

#include <algorithm>
#include <cstdio>

#include "runtime/ProcessUsage.h"

namespace zq {
namespace {

// Subtracts field by field. It serves both to get what was counted since a baseline and to shift a
// baseline back, so a field added to Counts must be added here too.
PixelCountingRenderer::Counts Minus(const PixelCountingRenderer::Counts& a, const PixelCountingRenderer::Counts& b) {
    PixelCountingRenderer::Counts d;
    d.frames = a.frames - b.frames;
    d.shadedPixels = a.shadedPixels - b.shadedPixels;
    d.transparentPixels = a.transparentPixels - b.transparentPixels;
    d.opaqueFlatPixels = a.opaqueFlatPixels - b.opaqueFlatPixels;
    d.triangles = a.triangles - b.triangles;
    d.drawCalls = a.drawCalls - b.drawCalls;
    return d;
}

}  // namespace

FrameStats::FrameStats(FrameLoop& loop, std::function<bool()> inRound, const PixelCountingRenderer* pixels,
                       std::function<std::uint64_t()> uploads)
    : inRound_(std::move(inRound)), uploadCount_(std::move(uploads)), pixels_(pixels) {
    hook_ = loop.Add(FrameStage::Present, [this] { OnPresented(); });
}

void FrameStats::OnPresented() {
    const auto now = std::chrono::steady_clock::now();
    const bool in = inRound_ && inRound_();
    // Needs the previous presented frame to be in the round as well, so the time between rounds
    // never enters roundSec_. A round of 101 presented frames therefore counts 100 intervals.
    if (in && counting_) {
        // This frame's time and faults: from the last presented frame to this one.
        roundSec_ += std::chrono::duration<double>(now - last_).count();
        ++frames_;
        const std::uint64_t f = ProcessUsage::PageFaults();
        faults_ += f - lastFaults_;
        lastFaults_ = f;
        if (uploadCount_) {
            const std::uint64_t u = uploadCount_();
            uploads_ += u - lastUploads_;
            lastUploads_ = u;
        }
        if (pixels_) pixelsCounted_ = Minus(pixels_->GetCounts(), pixelsAtStart_);
        // Per thread: the rounds' CPU so far (a thread that ended keeps what it was last seen with).
        for (const auto& [name, sec] : ProcessUsage::ThreadCpuSeconds()) cpuUsed_[name] = sec - cpuAtStart_[name];
        // The mark is in summed round time and starts at 0, so the very first counted frame takes
        // a memory sample.
        if (roundSec_ >= nextSampleSec_) {
            // Reading the memory map costs a millisecond or so: once a second.
            nextSampleSec_ = roundSec_ + 1.0;
            ussPeak_ = std::max(ussPeak_, ProcessUsage::UssBytes());
            rssPeak_ = std::max(rssPeak_, ProcessUsage::RssBytes());
        }
    } else if (in) {
        // The first frame of a round starts the count.
        lastFaults_ = ProcessUsage::PageFaults();
        // Example: a thread goes from 10 s to 12 s in the first round, so 2 s are used. If it
        // stands at 15 s when the next round starts, the baseline becomes 13 s, and at 16 s the
        // sum reads 3 s.
        for (const auto& [name, sec] : ProcessUsage::ThreadCpuSeconds()) cpuAtStart_[name] = sec - cpuUsed_[name];
        if (uploadCount_) lastUploads_ = uploadCount_();
        // Rounds add up: what this one counts continues the last one's sum.
        if (pixels_) pixelsAtStart_ = Minus(pixels_->GetCounts(), pixelsCounted_);
    }
    counting_ = in;
    // Updated outside rounds too, so the first interval of a round is measured from its own first
    // frame.
    last_ = now;
}

std::string FrameStats::Summary() const {
    char line[512];
    const double frames = static_cast<double>(frames_);
    std::snprintf(line, sizeof line,
                  "frame stats: %llu round frames in %.2f s: %.1f fps, %.1f page faults and %.2f texture uploads per frame, "
                  "private memory (USS) up to %.1f MB, RSS up to %.1f MB",
                  static_cast<unsigned long long>(frames_), roundSec_, roundSec_ > 0 ? frames / roundSec_ : 0.0,
                  frames_ ? static_cast<double>(faults_) / frames : 0.0, frames_ ? static_cast<double>(uploads_) / frames : 0.0,
                  static_cast<double>(ussPeak_) / 1e6, static_cast<double>(rssPeak_) / 1e6);
    std::string out = line;
    if (frames_ > 0) {
        out += "\n  CPU ms per frame by thread:";
        for (const auto& [name, sec] : cpuUsed_) {
            // Leaves out threads that hardly ran: 0.3 s over 10000 frames is 0.03 ms per frame and
            // is not listed.
            if (sec * 1000.0 / frames < 0.05) continue;
            std::snprintf(line, sizeof line, " %s %.2f", name.c_str(), sec * 1000.0 / frames);
            out += line;
        }
    }
    if (pixels_ && pixelsCounted_.frames > 0) {
        // The ratio is 1 when as many pixels were shaded as the window holds. At 1280 by 720 that
        // is 921600, so 1843200 shaded per frame prints as 2.00. The window size is the one at the
        // time of this call.
        const double perFrame = static_cast<double>(pixelsCounted_.frames) * pixels_->Width() * pixels_->Height();
        std::snprintf(line, sizeof line,
                      "\n  shaded pixels per frame / window pixels: %.2f (fully transparent %.2f, opaque untextured %.2f); "
                      "%.0f draw calls and %.0f triangles per frame",
                      pixelsCounted_.shadedPixels / perFrame, pixelsCounted_.transparentPixels / perFrame,
                      pixelsCounted_.opaqueFlatPixels / perFrame,
                      static_cast<double>(pixelsCounted_.drawCalls) / static_cast<double>(pixelsCounted_.frames),
                      static_cast<double>(pixelsCounted_.triangles) / static_cast<double>(pixelsCounted_.frames));
        out += line;
    }
    return out;
}

}  // namespace zq
