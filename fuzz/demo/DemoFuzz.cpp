// Reads arbitrary bytes as a demo file and plays what it accepts into an engine, the way the
// client would: header, chunks and records are checked by the reader, messages by the decoder.
// seeds/ holds two small rounds (one per mode) and one cut short.
#include <cstddef>
#include <cstdint>
#include <span>

#include "demo/Demo.h"
#include "demo/DemoClock.h"
#include "demo/DemoPlayer.h"
#include "runtime/FrameLoop.h"
#include "runtime/Log.h"
#include "runtime/gfx/Texture.h"
#include "session/Engine.h"
#include "session/MessageProcessor.h"
#include "shell/Scheduler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zq;
    static bool quiet = [] {
        LogChannel::SetLevel(LogChannel::Level::Off);
        return true;
    }();
    (void)quiet;
    const Demo demo = Demo::Parse(std::span<const std::uint8_t>(data, size));
    (void)demo.InfoJson("fuzz");
    if (!demo.IsPlayable()) return 0;
    DemoClock clock;
    FrameLoop loop(clock);
    Scheduler scheduler(loop);
    Texture miniMap(80, 80);
    Engine::Scene scene;
    scene.clock = &clock;
    scene.scheduler = &scheduler;
    scene.miniMapTexture = &miniMap;
    Engine engine(scene);
    MessageProcessor processor(engine);
    DemoPlayer player(demo, engine, processor, clock);
    auto step = loop.Add(FrameStage::Update, [&] {
        player.Feed();
        engine.Update();
    });
    if (!player.Start()) return 0;
    // A bounded number of frames: a file may hold many, each cheap on its own.
    for (int frames = 0; frames < 2000 && player.PrepareFrame(); ++frames) loop.RunFrame();
    return 0;
}
