// The worker-opened device: what the frame loop did before the device was adopted reaches it
// as a player would expect, and nothing is lost of the sounds loaded meanwhile.
#include "runtime/audio/DeferredAudioDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zq {
namespace {

// Records what reaches it; ids are 100 + the load's position, to tell them from ours.
struct Recorded {
    std::vector<std::string> loads;
    std::vector<std::string> calls;
};

class RecordingDevice final : public AudioDevice {
public:
    explicit RecordingDevice(Recorded& r) : r_(r) {}
    std::string_view DriverName() const override { return "recording"; }
    bool IsPlaying() const override { return true; }
    SoundId Load(const std::string& path) override {
        r_.loads.push_back(path);
        return 100 + static_cast<SoundId>(r_.loads.size()) - 1;
    }
    void Play(SoundId sound, const AudioPlay& how) override {
        r_.calls.push_back("play " + std::to_string(sound) + " tag " + std::to_string(how.loopTag));
    }
    void Stop(std::uint16_t tag, float) override { r_.calls.push_back("stop " + std::to_string(tag)); }
    void SetBusGain(AudioBus bus, float gain, float) override {
        r_.calls.push_back("gain " + std::to_string(static_cast<int>(bus)) + " " + std::to_string(gain).substr(0, 3));
    }
    std::uint64_t FramesMixed() const override { return 7; }
    int SampleRate() const override { return 48000; }

private:
    Recorded& r_;
};

TEST(DeferredAudioDeviceTest, LevelsAndLoopsSetWhileOpeningReachTheDeviceAndCuesDoNot) {
    Recorded r;
    std::atomic<bool> release{false};
    DeferredAudioDevice device([&]() -> std::unique_ptr<AudioDevice> {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::make_unique<RecordingDevice>(r);
    });
    EXPECT_TRUE(device.IsPlaying());  // not known yet: sounds are worth loading
    const auto click = device.Load("click.wav");
    const auto menu = device.Load("menu.wav");
    const auto round = device.Load("round.wav");
    const auto haste = device.Load("haste.wav");
    EXPECT_FALSE(device.Poll());
    device.SetBusGain(AudioBus::Master, 0.0f, 0.3f);  // muted before anything played
    device.SetBusGain(AudioBus::Master, 0.5f, 0.3f);  // only the last level counts
    device.Play(click, AudioPlay{});                  // a cue now would be heard late
    AudioPlay music;
    music.bus = AudioBus::Music;
    music.loopTag = 1;
    device.Play(menu, music);
    device.Play(round, music);  // a new theme replaces the one waiting
    AudioPlay loop;
    loop.loopTag = 2;
    device.Play(haste, loop);
    device.Stop(2, 0.2f);  // and a stopped loop is gone
    EXPECT_EQ(device.FramesMixed(), 0u);
    release = true;
    device.Wait();
    EXPECT_EQ(r.loads, (std::vector<std::string>{"click.wav", "menu.wav", "round.wav", "haste.wav"}));
    EXPECT_EQ(r.calls, (std::vector<std::string>{"gain 0 0.5", "play 102 tag 1"}));
    EXPECT_EQ(device.DriverName(), "recording");
    EXPECT_EQ(device.FramesMixed(), 7u);

    // Adopted: everything goes straight through, later loads included.
    r.calls.clear();
    const auto late = device.Load("late.wav");
    device.Play(late, AudioPlay{});
    device.Play(click, AudioPlay{});
    device.Stop(1, 0.5f);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"play 104 tag 0", "play 100 tag 0", "stop 1"}));
}

TEST(DeferredAudioDeviceTest, NoDeviceOrAFailingOneLeavesASilentDevice) {
    for (const bool throws : {false, true}) {
        DeferredAudioDevice device([throws]() -> std::unique_ptr<AudioDevice> {
            if (throws) throw std::runtime_error("no sound card");
            return nullptr;
        });
        const auto id = device.Load("click.wav");
        device.Wait();
        EXPECT_FALSE(device.IsPlaying()) << throws;
        EXPECT_EQ(device.DriverName(), "none");
        device.Play(id, AudioPlay{});  // taken, nothing plays
        EXPECT_EQ(device.SampleRate(), 0);
    }
}

}  // namespace
}  // namespace zq
