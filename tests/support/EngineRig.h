#pragma once
// An engine with what it needs to run without a screen: a frame loop and scheduler on the
// caller's clock, the 80 x 80 minimap texture, and a message processor wired to it. Nothing is
// drawn or heard. The clock stays the caller's, so that a recorder or a demo player can share it.
#include "runtime/FrameClock.h"
#include "runtime/FrameLoop.h"
#include "runtime/gfx/Texture.h"
#include "session/Engine.h"
#include "session/MessageProcessor.h"
#include "shell/Scheduler.h"

namespace zq::test {

class EngineRig {
public:
    // `tap`, if any, is told every message and steering byte (a demo recorder).
    explicit EngineRig(FrameClock& clock, IMessageTap* tap = nullptr)
        : loop(clock), scheduler(loop), engine(MakeScene(clock, tap)), processor(engine) {
        engine.SetMessageProcessor(&processor);
    }
    EngineRig(const EngineRig&) = delete;
    EngineRig& operator=(const EngineRig&) = delete;

    FrameLoop loop;
    Scheduler scheduler;
    Texture miniMap{80, 80};
    Engine engine;
    MessageProcessor processor;

private:
    Engine::Scene MakeScene(const FrameClock& clock, IMessageTap* tap) {
        Engine::Scene scene;
        scene.clock = &clock;
        scene.scheduler = &scheduler;
        scene.miniMapTexture = &miniMap;
        scene.messageTap = tap;
        return scene;
    }
};

}  // namespace zq::test
