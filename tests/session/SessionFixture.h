#pragma once
// A world with no network: virtual clock, frame loop, scheduler, engine and decoder.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/FrameLoop.h"
#include "runtime/VirtualFrameClock.h"
#include "session/Engine.h"
#include "session/MessageProcessor.h"
#include "shell/Scheduler.h"

namespace zq::test {

// Wire bytes written out by hand, field by field.
struct Bytes {
    std::vector<std::uint8_t> v;
    Bytes& u8(int x) { v.push_back(static_cast<std::uint8_t>(x)); return *this; }
    Bytes& i16(int x) { return u8(x >> 8).u8(x); }
    Bytes& i32(std::int64_t x) { return u8(static_cast<int>(x >> 24)).u8(static_cast<int>(x >> 16)).u8(static_cast<int>(x >> 8)).u8(static_cast<int>(x)); }
    Bytes& f32(float f) {
        std::uint32_t b;
        static_assert(sizeof b == sizeof f);
        __builtin_memcpy(&b, &f, 4);
        return i32(b);
    }
    // World coordinate as coord24: v = (c / 10000 + 1) * 2^23.
    Bytes& coord(float c) {
        auto raw = static_cast<std::uint32_t>((c / 10000.0 + 1.0) * 8388608.0 + 0.5);
        return u8(static_cast<int>(raw >> 16)).u8(static_cast<int>(raw >> 8)).u8(static_cast<int>(raw));
    }
    Bytes& raw(std::initializer_list<int> bytes) {
        for (int b : bytes) u8(b);
        return *this;
    }
    Bytes& name(const char* ascii) {
        int n = 0;
        while (ascii[n]) ++n;
        u8(n);
        for (int i = 0; i < n; ++i) i16(ascii[i]);
        return *this;
    }
};

class SessionTest : public ::testing::Test {
protected:
    SessionTest() : loop(clock), scheduler(loop), engine(MakeScene()), processor(engine) {
        engine.SetMessageProcessor(&processor);
        updateHook = loop.Add(FrameStage::UPDATE, [this] { engine.Update(); });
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

    VirtualFrameClock clock{1.0 / 60.0};
    FrameLoop loop;
    Scheduler scheduler;
    Engine engine;
    MessageProcessor processor;
    FrameLoop::Registration updateHook;
};

}  // namespace zq::test
