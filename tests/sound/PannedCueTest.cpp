// From the wire to the speaker: deaths reported by the game server are heard on the side of the
// view they happened on, as SDL's disk driver records the mix.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "runtime/FrameLoop.h"
#include "runtime/VirtualFrameClock.h"
#include "runtime/audio/SdlAudioDevice.h"
#include "runtime/gfx/Texture.h"
#include "services/FeedbackManager.h"
#include "session/Engine.h"
#include "session/MessageProcessor.h"
#include "session/NullFloatingStringRoot.h"
#include "session/NullScoreTable.h"
#include "shell/Scheduler.h"
#include "tests/support/TempDir.h"
#include "tests/support/WireBytes.h"

namespace zq {
namespace {

using test::Bytes;

// Builds a message that starts with the byte 1 and a 16-bit 100, then holds exactly eight lists
// run together without separators. Callers give the lists up to the last one they need, and
// `resize` adds the rest.
Bytes Frame(std::vector<Bytes> lists, bool withOwn) {
    Bytes b;
    b.u8(1).i16(100);
    lists.resize(8);
    for (auto& l : lists) {
        // A list not given still goes out as a zero count, since a reader finds each list only by
        // having read the one before it.
        if (l.v.empty()) l.u8(0);
        b.v.insert(b.v.end(), l.v.begin(), l.v.end());
    }
    if (withOwn) b.raw({0x00}).coord(0).coord(0).u8(0);
    return b;
}

Bytes Show(int id, std::vector<std::pair<float, float>> pts) {
    Bytes b;
    b.i16(id).f32(1).u8(static_cast<int>(pts.size()));
    for (auto [x, y] : pts) b.coord(x).coord(y);
    return b;
}

TEST(PannedCueTest, AKillOnTheRightIsHeardOnTheRightAndADeathOnTheLeftOnTheLeft) {
    test::TempDir dir;
    const std::string file = (dir / "out.raw").string();
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    // Made after both variables are set, because SDL reads them when it opens its audio driver. On
    // the heap so that the test can end the recording before reading it.
    auto device = std::make_unique<SdlAudioDevice>();

    VirtualFrameClock clock{1.0 / 60.0};
    FrameLoop loop(clock);
    Scheduler scheduler(loop);
    Texture minimap(80, 80);
    NullFloatingStringRoot floating;
    NullScoreTable scores;
    FeedbackManager feedback(clock, nullptr, device.get());
    ASSERT_TRUE(feedback.LoadSounds(std::string(ZQ_GENERATED_DIR) + "/sounds"));
    feedback.SetSFXEnabled(true);
    feedback.SetAudioState(FeedbackManager::AudioState::GAME);
    std::vector<float> pans;
    // Keeps the pan chosen for each cue, so that the choice is checked apart from what the mix
    // makes of it.
    feedback.onSound = [&](const char*, float, float pan) { pans.push_back(pan); };
    Engine::Scene scene;
    scene.clock = &clock;
    scene.scheduler = &scheduler;
    scene.feedbackManager = &feedback;
    scene.floatingStringRoot = &floating;
    scene.scoreTable = &scores;
    scene.miniMapTexture = &minimap;
    Engine engine(scene);
    MessageProcessor processor(engine);
    engine.SetMessageProcessor(&processor);
    engine.Prepare();
    auto feed = [&](const Bytes& b) { processor.Process(b.v); };

    // The own worm (1) at the origin; worm 4 to its right, worm 5 to its left.
    feed(Bytes{}.u8(0).u8(0).i16(1).f32(500.0f).f32(4000.0f).f32(7000.0f));
    Bytes worms = Bytes{}.u8(2);
    for (int id : {4, 5}) worms.i16(static_cast<std::int16_t>(id)).i16(3).i16(4).i16(5).i16(6).i16(7).name("x");
    Bytes shows = Bytes{}.u8(3);
    // Worms 4 and 5 mirror each other at x = 8 and x = -8, so their cues should get equal pans of
    // opposite sign.
    for (auto s : {Show(1, {{0, 0}, {-1, 0}}), Show(4, {{8, 0}, {9, 0}}), Show(5, {{-8, 0}, {-9, 0}})})
        shows.v.insert(shows.v.end(), s.v.begin(), s.v.end());
    feed(Frame({{}, {}, {}, worms, {}, shows}, false));
    engine.SetViewMultiplier(12.5f);
    engine.Update();

    // Counts mixed frames, as the device mixes at its own pace. It gives up without failing after
    // 400 sleeps of 10 ms, about 4 seconds; the size check on the recording shows a shortfall at
    // the end.
    auto waitFrames = [&](std::uint64_t frames) {
        const std::uint64_t until = device->FramesMixed() + frames;
        for (int i = 0; i < 400 && device->FramesMixed() < until; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    waitFrames(4800);
    // Read before the message is fed, so that the cue cannot start earlier than this index into
    // the recording.
    const std::uint64_t killAt = device->FramesMixed();
    feed(Frame({{}, {}, {}, {}, Bytes{}.u8(1).i16(4).u8(1).i16(1)}, true));  // killed by the own worm
    // Five times the 9600 frames measured below, which keeps the kill's window clear of the
    // death's.
    waitFrames(48000);
    const std::uint64_t deathAt = device->FramesMixed();
    feed(Frame({{}, {}, {}, {}, Bytes{}.u8(1).i16(5).u8(0)}, true));  // died on its own
    waitFrames(24000);
    device.reset();  // closes the recording

    std::vector<float> samples;
    {
        std::ifstream raw(file, std::ios::binary | std::ios::ate);
        samples.resize(static_cast<std::size_t>(raw.tellg()) / sizeof(float));
        raw.seekg(0);
        raw.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
    }
    // Sum of the squared samples of one side (0 left, 1 right) of the interleaved recording. A
    // window running past the end is cut short.
    auto energy = [&](std::uint64_t from, std::uint64_t frames, int side) {
        double e = 0;
        for (std::uint64_t i = from; i < from + frames && 2 * i + 1 < samples.size(); ++i) {
            const float x = samples[2 * i + static_cast<std::uint64_t>(side)];
            e += static_cast<double>(x) * x;
        }
        return e;
    };
    // Two samples per frame: a death at frame 52800 needs more than 2 * 62400 = 124800 samples.
    // Otherwise its window would be cut short and the energies would mean little.
    ASSERT_GT(samples.size(), 2 * (deathAt + 9600));
    EXPECT_LT(energy(0, killAt, 0) + energy(0, killAt, 1), 1e-6) << "silent before the first cue";
    const double killLeft = energy(killAt, 9600, 0), killRight = energy(killAt, 9600, 1);
    const double deathLeft = energy(deathAt, 9600, 0), deathRight = energy(deathAt, 9600, 1);
    // 8 of the view's 20 half-width units off centre: pans of +-0.4, about 2.4 times the energy
    // on the near side.
    ASSERT_EQ(pans.size(), 2u);
    EXPECT_NEAR(pans[0], 0.4f, 0.01f);
    EXPECT_NEAR(pans[1], -0.4f, 0.01f);
    // A ratio alone could hold between two nearly silent sides, so the near side must also carry
    // real energy.
    EXPECT_GT(killRight, 0.5);
    EXPECT_GT(killRight, 1.8 * killLeft) << "the kill happened on the right";
    EXPECT_GT(deathLeft, 0.05);
    EXPECT_GT(deathLeft, 1.8 * deathRight) << "the death happened on the left";
}

}  // namespace
}  // namespace zq
