// Reads arbitrary bytes as a demo file and plays what it accepts into an engine, the way the
// client would: header, chunks and records are checked by the reader, messages by the decoder.
// seeds/ holds two small rounds (one per mode) and one cut short.
#include <cstddef>
#include <cstdint>
#include <span>

#include "demo/Demo.h"
#include "demo/DemoClock.h"
#include "demo/DemoPlayer.h"
#include "runtime/Log.h"
#include "tests/support/EngineRig.h"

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
    test::EngineRig rig(clock);
    DemoPlayer player(demo, rig.engine, rig.processor, clock);
    auto step = rig.loop.Add(FrameStage::Update, [&] {
        player.Feed();
        rig.engine.Update();
    });
    if (!player.Start()) return 0;
    // A bounded number of frames: a file may hold many, each cheap on its own.
    for (int frames = 0; frames < 2000 && player.PrepareFrame(); ++frames) rig.loop.RunFrame();
    return 0;
}
