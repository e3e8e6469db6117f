// Feeds arbitrary byte strings to the decoder as a sequence of server messages.
// Input layout: chunks of [length byte][bytes], each one message; the engine steps a display
// frame after every chunk so that worms and portions age, fade and are removed as in play.
// seeds/ holds one round per mode in that layout (params, frames with every record, scoreboard,
// error, game over, minimap).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/Log.h"
#include "runtime/VirtualFrameClock.h"
#include "tests/support/EngineRig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zq;
    static bool quiet = [] {
        LogChannel::SetLevel(LogChannel::Level::Off);
        return true;
    }();
    (void)quiet;
    VirtualFrameClock clock(0.05);
    test::EngineRig rig(clock);
    rig.engine.Prepare();

    std::size_t at = 0;
    while (at < size) {
        std::size_t n = data[at++];
        // 255 means "the rest": lets one long frame or a minimap through.
        if (n == 255 || at + n > size) n = size - at;
        rig.processor.PushMessage(std::vector<std::uint8_t>(data + at, data + at + n));
        at += n;
        rig.processor.Consume();
        rig.loop.RunFrame();
        rig.engine.UpdateDynamics();
    }
    return 0;
}
