/*
 * Samples the player's own worm once per presented frame and appends a comma-separated row with
 * its head position in world and pixel coordinates, clocks and server frame number. The
 * constructor opens the file and hooks the Present stage; the frame loop then drives the sampling.
 */
#include "app/zelquin/HeadTrace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "app/zelquin/GameApp.h"
#include "app/zelquin/GameViewHost.h"

namespace zq {

HeadTrace::HeadTrace(FrameLoop& loop, GameApp& app, const std::string& path)
    : loop_(loop), app_(app), out_(path, std::ios::trunc), start_(std::chrono::steady_clock::now()) {
    if (!out_) throw std::runtime_error("cannot write the head trace " + path + ": " + std::strerror(errno));
    out_ << HEADER << '\n';
    // The callback captures this, so the object must stay at its address while the hook is
    // registered.
    hook_ = loop.Add(FrameStage::Present, [this] { OnPresented(); });
}

void HeadTrace::OnPresented() {
    const Engine& engine = app_.GetEngine();
    const Engine::State state = engine.GetState();
    // Frames in other states write no row, so frame numbers in the trace can jump.
    if (state != Engine::State::STATE_ONLINE && state != Engine::State::STATE_COMPLETION) return;
    const Worm& own = engine.GetWormThis();
    if (!own.IsVisible()) return;
    // The camera as it was drawn with this frame.
    const Camera& camera = app_.GetGameView().View().GetCamera();
    const Vector2 head = own.GetHeadPosition();
    const Vector2 pixel = camera.WorldToPixel(head);
    const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    char line[256];
    // A row over 255 characters would be cut, lose its newline and run into the next.
    std::snprintf(line, sizeof line, "%llu,%.6f,%.6f,%d,%.5f,%.5f,%.3f,%.3f,%.4f,%lld,%.4f,%d\n",
                  static_cast<unsigned long long>(loop_.Clock().FrameCount()), loop_.Clock().TimeSecPrecise(), real,
                  own.alive ? 1 : 0, head.x, head.y, pixel.x, pixel.y, camera.Scale().x,
                  static_cast<long long>(engine.GetServerFrameSequential()), engine.InterpolationParameter(),
                  own.IsHaste() ? 1 : 0);
    out_ << line;
}

}  // namespace zq
