#pragma once
// Plays a demo into an engine on its own clock: before each frame it sets the clock to the
// recorded frame; during the frame (before the engine's step) it hands the processor that
// frame's messages and the engine the steering byte sent at the end of the frame before. No
// socket is involved.
//   DemoClock clock; FrameLoop loop(clock); ... Engine engine(scene with &clock) ...
//   DemoPlayer player(demo, engine, processor, clock);
//   auto feed = loop.Add(FrameStage::Update, [&] { player.Feed(); });   // before the engine's hook
//   player.Start();
//   while (player.PrepareFrame()) loop.RunFrame();
#include <cstddef>
#include <cstdint>

namespace zq {

class Demo;
class DemoClock;
class Engine;
class MessageProcessor;

class DemoPlayer {
public:
    DemoPlayer(const Demo& demo, Engine& engine, MessageProcessor& processor, DemoClock& clock);

    // From the first record again; false when the engine is in a live round.
    bool Start();
    // Sets the clock for the next recorded frame; false at the end of the demo.
    bool PrepareFrame();
    // Like PrepareFrame, but the frame reaches past every frame without messages up to the next
    // one that has some (one longer frame), for seeking fast.
    bool PrepareCoarseFrame();
    // Pushes the prepared frame's messages and steering; call once per frame, before the engine steps.
    void Feed();

    bool AtEnd() const;
    // Seconds since the first frame of the frame prepared or played last.
    double PositionSec() const;
    double DurationSec() const;
    std::size_t FramesPlayed() const { return framesPlayed_; }
    std::size_t MessagesFed() const { return messagesFed_; }

private:
    std::size_t NextFrameIndex(std::size_t from) const;

    const Demo& demo_;
    Engine& engine_;
    MessageProcessor& processor_;
    DemoClock& clock_;
    std::size_t cursor_ = 0;   // first record not fed yet
    std::size_t feedEnd_ = 0;  // records up to here are fed by the next Feed
    double positionSec_ = 0.0;
    double startSec_ = 0.0;
    std::size_t framesPlayed_ = 0;
    std::size_t messagesFed_ = 0;
    bool prepared_ = false;
    std::uint8_t sent_ = 0;
    bool sentPending_ = false;
};

}  // namespace zq
