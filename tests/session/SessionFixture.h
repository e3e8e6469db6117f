/*
 * Gives session tests a complete world whose time moves only when a test runs frames. A test feeds
 * bytes to the decoder, which acts on the engine at once; running frames then calls the engine's
 * update from the Update stage.
 */
#pragma once
// A world with no network: virtual clock, frame loop, scheduler, engine and decoder.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/FrameLoop.h"
#include "runtime/VirtualFrameClock.h"
#include "session/Engine.h"
#include "session/MessageProcessor.h"
#include "shell/Scheduler.h"
#include "tests/support/WireBytes.h"

namespace zq::test {

class SessionTest : public ::testing::Test {
protected:
    SessionTest() : loop(clock), scheduler(loop), engine(MakeScene()), processor(engine) {
        engine.SetMessageProcessor(&processor);
        updateHook = loop.Add(FrameStage::Update, [this] { engine.Update(); });
    }

    Engine::Scene MakeScene() {
        Engine::Scene scene;
        scene.clock = &clock;
        scene.scheduler = &scheduler;
        return scene;
    }

    // Decodes one message now, as Consume would.
    void Feed(const Bytes& b) { processor.Process(b.v); }
    void Frames(int n) { loop.RunFrames(n); }

    static Bytes Params(int mode, int ownId, float radius = 500.0f) {
        return Bytes{}.u8(0).u8(mode).i16(ownId).f32(radius).f32(4000.0f).f32(7000.0f);
    }

    // Members are built in this order, each before those that refer to it. The hook comes last, so
    // it is destroyed before the engine its callback uses.
    VirtualFrameClock clock{1.0 / 60.0};
    FrameLoop loop;
    Scheduler scheduler;
    Engine engine;
    MessageProcessor processor;
    FrameLoop::Registration updateHook;
};

}  // namespace zq::test
