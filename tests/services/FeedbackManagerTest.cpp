/*
 * Checks how FeedbackManager turns interface and game events into vibrations and sounds. Two
 * in-memory devices take the place of the hardware and log what is asked of them, so a test sends
 * events, moves a virtual clock by hand and then reads the log. Whether an event gets through
 * depends on the current AudioState, the switches and the volume passed with it. The first half
 * drives a manager that has haptics alone; the second drives one that has sound alone, with its
 * sounds loaded and its switches on before each test begins.
 */
#include "services/FeedbackManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/VirtualFrameClock.h"

namespace zq {
namespace {

// Records what the manager asks the device for.
class RecordingHaptics final : public Haptics {
public:
    // The numbers default to zero, so a preset carries just its kind, and an emphasis keeps a
    // duration of 0.
    struct Call {
        std::string kind;
        float amplitude = 0, frequency = 0, duration = 0;
    };
    // Writable from outside, so that a test can change the device's answer after the manager was
    // built.
    bool supported = true;
    std::vector<Call> calls;

    bool IsSupported() const override { return supported; }
    void PlayPreset(Preset p) override {
        calls.push_back({p == Preset::Selection ? "Selection" : p == Preset::Success ? "Success" : "Failure"});
    }
    void PlayEmphasis(float a, float f) override { calls.push_back({"emphasis", a, f}); }
    void PlayConstant(float a, float f, float d) override { calls.push_back({"constant", a, f, d}); }
};

class FeedbackManagerTest : public ::testing::Test {
protected:
    // The step of 0.5 must stay below the pause that ends a run of eats: eighty ticks in a row
    // have to count as one run, while Advance(1.5) has to break it.
    VirtualFrameClock clock_{0.5};
    // Declared before the manager, which keeps its address. Members are destroyed in reverse
    // order, so the device outlives its user.
    RecordingHaptics haptics_;
    FeedbackManager feedback_{clock_, &haptics_};
};

TEST_F(FeedbackManagerTest, StartsInLoadingWithHapticsOnAndSoundOff) {
    // The audio states are static objects of the class, so identity is checked by address and not
    // by comparing their flags.
    EXPECT_EQ(&feedback_.GetAudioState(), &FeedbackManager::AudioState::LOADING);
    EXPECT_TRUE(feedback_.IsHapticsEnabled());
    EXPECT_FALSE(feedback_.IsSFXEnabled());
    EXPECT_FALSE(feedback_.IsBackgroundMusicEnabled());
    EXPECT_TRUE(feedback_.IsHapticsSupported());
    // The manager has to ask the device again here; an answer remembered from construction would
    // still be true.
    haptics_.supported = false;
    EXPECT_FALSE(feedback_.IsHapticsSupported());
    EXPECT_FALSE(FeedbackManager(clock_, nullptr).IsHapticsSupported());
}

TEST_F(FeedbackManagerTest, UiCuesPlayTheirPresets) {
    feedback_.OnUiClick();
    feedback_.OnUiLevelUp();
    feedback_.OnUiCoinsReward();
    feedback_.OnUiCongrats();
    feedback_.OnUiError();
    // A swipe has no preset, so six cues go in and five kinds come out.
    feedback_.OnUiSwipe();
    std::vector<std::string> kinds;
    for (auto& c : haptics_.calls) kinds.push_back(c.kind);
    EXPECT_EQ(kinds, (std::vector<std::string>{"Selection", "Success", "Success", "Success", "Failure"}));
}

TEST_F(FeedbackManagerTest, NothingPlaysWhenSwitchedOffOrInAds) {
    // Two separate reasons for silence are tried in turn: first a state that forbids haptics, then
    // a state that allows them with the switch off.
    feedback_.SetAudioState(FeedbackManager::AudioState::ADS);
    feedback_.OnUiClick();
    feedback_.OnWormKilled(1, true);
    feedback_.OnGameEat(true, false);
    feedback_.SetAudioState(FeedbackManager::AudioState::GAME);
    feedback_.SetHapticsEnabled(false);
    feedback_.OnUiError();
    feedback_.OnWormDied(1, true);
    EXPECT_TRUE(haptics_.calls.empty());
    // The eat bookkeeping goes on while silent.
    clock_.Tick();
    // One tick after the eat made during ADS the run goes on, so the count reaches 1 although the
    // haptics switch is still off.
    feedback_.OnGameEat(true, false);
    EXPECT_EQ(feedback_.EatBatchCount(), 1);
    FeedbackManager noDevice(clock_, nullptr);
    noDevice.OnUiClick();  // no device: nothing to call, nothing breaks
}

// The count steps once per frame with an own meal, and a long enough pause takes it back to 0.
// Strength and frequency of the vibration follow from that count.
TEST_F(FeedbackManagerTest, EatBatchesGrowPerFrameAndRestartAfterASecond) {
    feedback_.SetAudioState(FeedbackManager::AudioState::GAME);
    clock_.Advance(5);
    feedback_.OnGameEat(true, false);  // first after a pause: run restarts at 0
    ASSERT_EQ(haptics_.calls.size(), 1u);
    EXPECT_FLOAT_EQ(haptics_.calls[0].amplitude, 0.45f);
    EXPECT_FLOAT_EQ(haptics_.calls[0].frequency, 0.0f);
    // The second argument marks a power-up. It vibrates harder, 0.6 against 0.45, even though the
    // shared frame leaves the count alone.
    feedback_.OnGameEat(true, true);  // same frame: count unchanged
    EXPECT_EQ(feedback_.EatBatchCount(), 0);
    EXPECT_FLOAT_EQ(haptics_.calls[1].amplitude, 0.6f);
    feedback_.OnGameEat(false, false);  // another worm's meal is ignored
    EXPECT_EQ(haptics_.calls.size(), 2u);

    // The ticks are 0.5 apart, so none of them counts as a pause and the count equals the number
    // of steps taken.
    for (int i = 1; i <= 80; ++i) {
        clock_.Tick();
        feedback_.OnGameEat(true, false);
        EXPECT_EQ(feedback_.EatBatchCount(), i);
    }
    // 80 eats in a run: n = (80 - 50) mod 25 + 50 = 55, a = 1.1.
    EXPECT_FLOAT_EQ(haptics_.calls.back().amplitude, 0.9f);
    EXPECT_NEAR(haptics_.calls.back().frequency, 0.6f, 1e-6);
    // A gap of 1.5 ends the run, so this eat counts as 0 instead of 81.
    clock_.Advance(1.5);
    feedback_.OnGameEat(true, false);
    EXPECT_EQ(feedback_.EatBatchCount(), 0);
}

// Amplitude is the square of the volume: 0.5 gives 0.25. Kills last 0.3 and deaths 0.2, and the
// frequency tells a headshot from a plain kill and the own death from another worm's.
TEST_F(FeedbackManagerTest, KillsAndDeathsVibrateBySquaredVolume) {
    feedback_.SetAudioState(FeedbackManager::AudioState::GAME);
    // Volumes this low give no call at all, not a call with a tiny amplitude.
    feedback_.OnWormKilled(0.01f, true);
    feedback_.OnWormDied(0.0f, true);
    EXPECT_TRUE(haptics_.calls.empty());
    // A volume above 1 is limited, so 2.0 gives amplitude 1 and not 4.
    feedback_.OnWormKilled(2.0f, true);
    feedback_.OnWormKilled(0.5f, false);
    feedback_.OnWormDied(0.5f, true);
    feedback_.OnWormDied(1.0f, false);
    // This has to stop the test on a wrong size, because the loop below indexes four entries.
    ASSERT_EQ(haptics_.calls.size(), 4u);
    const RecordingHaptics::Call expected[] = {{"constant", 1.0f, 0.8f, 0.3f},
                                               {"constant", 0.25f, 0.5f, 0.3f},
                                               {"constant", 0.25f, 0.3f, 0.2f},
                                               {"constant", 1.0f, 0.0f, 0.2f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(haptics_.calls[i].amplitude, expected[i].amplitude) << i;
        EXPECT_FLOAT_EQ(haptics_.calls[i].frequency, expected[i].frequency) << i;
        EXPECT_FLOAT_EQ(haptics_.calls[i].duration, expected[i].duration) << i;
    }
}

TEST_F(FeedbackManagerTest, AudioStatesAllowWhatTheirScreensNeed) {
    using S = FeedbackManager::AudioState;
    // One row per state, with the flags in the order of the fields. GAME is the one row with game
    // sounds and without interface sounds, and ADS is the one row that forbids vibration.
    const struct {
        const S& state;
        bool game, main, ui, sfx, haptic;
    } rows[] = {{S::LOADING, false, false, true, false, true},
                {S::MAIN_MENU, false, true, true, false, true},
                {S::GAME, true, false, false, true, true},
                {S::CONGRATULATIONS, false, false, true, false, true},
                {S::ADS, false, false, false, false, false}};
    for (const auto& r : rows) {
        EXPECT_EQ(r.state.gameThemeAllowed, r.game);
        EXPECT_EQ(r.state.mainThemeAllowed, r.main);
        EXPECT_EQ(r.state.uiSfxAllowed, r.ui);
        EXPECT_EQ(r.state.gameSfxAllowed, r.sfx);
        EXPECT_EQ(r.state.hapticsAllowed, r.haptic);
    }
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// Records what the manager asks the sound device for.
class RecordingAudio final : public AudioDevice {
public:
    struct Call {
        std::string what;  // "play <name>", "stop <tag>", "bus <n>"
        AudioPlay how;
        float gain = 0;
    };
    // Sound names in load order. A SoundId is an index into this list, so tests clear the calls
    // but leave this alone.
    std::vector<std::string> loaded;
    std::vector<Call> calls;
    // The latest gain of each bus, indexed by the AudioBus value. Gain changes land here and not
    // in the call list, which keeps expected sequences down to plays and stops.
    float bus[3] = {1, 1, 1};

    std::string_view DriverName() const override { return "test"; }
    bool IsPlaying() const override { return true; }
    // Opens no file, so a folder that does not exist will do. It keeps the file name without
    // folder and extension, which is the name that expected sequences use.
    SoundId Load(const std::string& path) override {
        loaded.push_back(std::filesystem::path(path).stem().string());
        return static_cast<SoundId>(loaded.size() - 1);
    }
    void Play(SoundId sound, const AudioPlay& how) override {
        calls.push_back({"play " + loaded[static_cast<std::size_t>(sound)], how});
    }
    // The fade time is dropped, and the tag becomes part of the text: tag 2 is logged as "stop 2".
    void Stop(std::uint16_t tag, float) override { calls.push_back({"stop " + std::to_string(tag), {}}); }
    void SetBusGain(AudioBus b, float gain, float) override { bus[static_cast<int>(b)] = gain; }
    std::uint64_t FramesMixed() const override { return 0; }
    int SampleRate() const override { return 48000; }

    // Lists stops as well as plays, in the order they were asked for.
    std::vector<std::string> Plays() const {
        std::vector<std::string> out;
        for (const auto& c : calls) out.push_back(c.what);
        return out;
    }
    float Bus(AudioBus b) const { return bus[static_cast<int>(b)]; }
};

class FeedbackSoundTest : public ::testing::Test {
protected:
    FeedbackSoundTest() {
        // Sounds must be loaded before any event, since the log finds a name through the id that
        // Load returned.
        feedback_.LoadSounds("/nowhere");
        feedback_.SetSFXEnabled(true);
        feedback_.SetBackgroundMusicEnabled(true);
        // Worm 7 is the own worm in these tests; the haste loop depends on this answer.
        feedback_.isOwnWorm = [](std::int16_t id) { return id == 7; };
        // Comes last, so that whatever the set-up itself asked of the device is not part of a
        // test's log.
        audio_.calls.clear();
    }
    VirtualFrameClock clock_{0.02};
    RecordingAudio audio_;
    // The last member, because it is given the addresses of the ones above. It has no haptics
    // device, so the sound path must work without one.
    FeedbackManager feedback_{clock_, nullptr, &audio_};
};

TEST_F(FeedbackSoundTest, AudioStatesChooseTheThemeAndWhichCuesSound) {
    EXPECT_EQ(audio_.loaded.size(), static_cast<std::size_t>(FeedbackManager::Sound::Count));
    feedback_.SetAudioState(FeedbackManager::AudioState::MAIN_MENU);
    feedback_.OnUiClick();
    feedback_.OnWormKilled(1.0f, false, 0.0f);  // no game sounds in the menu
    feedback_.SetAudioState(FeedbackManager::AudioState::GAME);
    // The same cue has two sounds: it plays round_start in GAME and result in CONGRATULATIONS.
    feedback_.OnUiCongrats();  // the round starts
    feedback_.OnUiClick();     // no interface sounds in a round
    feedback_.OnWormKilled(1.0f, true, -0.6f);
    feedback_.SetAudioState(FeedbackManager::AudioState::CONGRATULATIONS);
    feedback_.OnUiCongrats();  // the round ends
    feedback_.SetAudioState(FeedbackManager::AudioState::ADS);
    feedback_.OnUiError();
    // Going from menu to round logs no stop, as the new theme takes over from the old. Entering
    // CONGRATULATIONS, which allows neither theme, logs "stop 2" for the music. ADS adds nothing,
    // since no theme is left to stop.
    EXPECT_EQ(audio_.Plays(), (std::vector<std::string>{"play music_menu", "play click", "play music_round", "play round_start",
                                                        "play headshot", "stop 2", "play result"}));
    EXPECT_EQ(audio_.calls[0].how.bus, AudioBus::Music);
    EXPECT_GT(audio_.calls[2].how.fadeSec, 0.5f);  // themes cross-fade
    EXPECT_FLOAT_EQ(audio_.calls[4].how.pan, -0.6f);
}

TEST_F(FeedbackSoundTest, EatsRiseInPitchWithinABatchOncePerFrame) {
    feedback_.SetAudioState(FeedbackManager::AudioState::GAME);
    audio_.calls.clear();
    // The pause makes the first eat in the loop restart the run, which gives it the base pitch of
    // 1.
    clock_.Advance(5);
    std::vector<float> pitches;
    for (int i = 0; i < 6; ++i) {
        clock_.Tick();
        feedback_.OnGameEat(true, false);
        feedback_.OnGameEat(true, false);   // the same frame: counted and heard once
        feedback_.OnGameEat(false, false);  // another worm's meal
    }
    // Takes each logged call, so the size check also shows that the twelve surplus eats, out of
    // eighteen, made no sound.
    for (const auto& c : audio_.calls) pitches.push_back(c.how.pitch);
    ASSERT_EQ(pitches.size(), 6u);
    EXPECT_FLOAT_EQ(pitches[0], 1.0f);
    for (std::size_t i = 1; i < pitches.size(); ++i) EXPECT_GT(pitches[i], pitches[i - 1]);
    clock_.Advance(2);
    feedback_.OnGameEat(true, true);
    EXPECT_EQ(audio_.Plays().back(), "play powerup");
    // Long runs cycle back down through the batch rule's 50..74.
    EXPECT_FLOAT_EQ(FeedbackManager::EatPitch(75), FeedbackManager::EatPitch(50));
    EXPECT_LT(FeedbackManager::EatPitch(75), FeedbackManager::EatPitch(74));
}

TEST_F(FeedbackSoundTest, DistantEventsAreQuieterAndOutOfEarshotSilent) {
    feedback_.SetAudioState(FeedbackManager::AudioState::GAME);
    audio_.calls.clear();
    feedback_.OnWormDied(1.0f, false, 0.3f);
    feedback_.OnWormDied(0.5f, false, 0.9f);
    feedback_.OnWormDied(0.01f, false, 0.0f);  // out of earshot
    feedback_.OnWormDied(1.0f, true, 0.7f);    // the own death sounds in the middle
    ASSERT_EQ(audio_.Plays(), (std::vector<std::string>{"play worm_death", "play worm_death", "play death"}));
    // Gain follows the square of the volume, as vibration does: half the volume gives a quarter of
    // the gain.
    EXPECT_NEAR(audio_.calls[1].how.gain, audio_.calls[0].how.gain * 0.25f, 1e-6f);
    EXPECT_FLOAT_EQ(audio_.calls[1].how.pan, 0.9f);
    EXPECT_FLOAT_EQ(audio_.calls[2].how.pan, 0.0f);
}

TEST_F(FeedbackSoundTest, TheOwnHasteStartsALoopUntilItEnds) {
    feedback_.SetAudioState(FeedbackManager::AudioState::GAME);
    audio_.calls.clear();
    feedback_.OnWormMoved(0.5f, 3, true);  // another worm
    feedback_.OnWormMoved(0.5f, 7, true);
    // Haste is reported again while it lasts. Just the change from off to on may start the sounds,
    // or loops would pile up.
    feedback_.OnWormMoved(0.5f, 7, true);  // still hasting
    feedback_.OnWormMoved(0.5f, 7, false);
    feedback_.OnWormMoved(0.5f, 7, true);
    // No further move will report the end of haste here, so the change of state itself has to stop
    // the loop, after the theme.
    feedback_.SetAudioState(FeedbackManager::AudioState::CONGRATULATIONS);  // the round ends mid-haste
    EXPECT_EQ(audio_.Plays(), (std::vector<std::string>{"play haste_start", "play haste_loop", "stop 1", "play haste_start",
                                                        "play haste_loop", "stop 2", "stop 1"}));
    // The loop needs a tag other than 0, because Stop finds a playing sound by its tag.
    EXPECT_NE(audio_.calls[1].how.loopTag, 0);
}

TEST_F(FeedbackSoundTest, SwitchesLevelsOverridesAndMuteSetTheBuses) {
    // Sliders run from 0 to 100 and the gain is the square of their share: 50 gives 0.5 * 0.5 =
    // 0.25, and 80 gives 0.64.
    feedback_.SetMusicVolume(50);
    feedback_.SetSfxVolume(100);
    feedback_.SetMasterVolume(80);
    EXPECT_FLOAT_EQ(audio_.Bus(AudioBus::Music), 0.25f);  // the square of the slider
    EXPECT_FLOAT_EQ(audio_.Bus(AudioBus::Sfx), 1.0f);
    EXPECT_FLOAT_EQ(audio_.Bus(AudioBus::Master), 0.64f);
    feedback_.SetMuted(true);
    EXPECT_FLOAT_EQ(audio_.Bus(AudioBus::Master), 0.0f);
    // The level survives muting, so 0.64 comes back without the slider being set again.
    feedback_.SetMuted(false);
    EXPECT_FLOAT_EQ(audio_.Bus(AudioBus::Master), 0.64f);

    // The command line wins over the switch, both ways.
    feedback_.SetAudioState(FeedbackManager::AudioState::MAIN_MENU);
    feedback_.SetOverrides(false, false);
    EXPECT_FLOAT_EQ(audio_.Bus(AudioBus::Sfx), 0.0f);
    audio_.calls.clear();
    feedback_.OnUiClick();
    // Turning the switch on must not beat the override, so the second click stays silent too.
    feedback_.SetSFXEnabled(true);
    feedback_.OnUiClick();
    EXPECT_EQ(audio_.Plays(), std::vector<std::string>{});
    // An empty override gives the decision back to the switches. Music is still switched on, so
    // the menu theme comes back once nothing blocks it.
    feedback_.SetOverrides(std::nullopt, std::nullopt);
    feedback_.SetSFXEnabled(false);
    feedback_.SetOverrides(true, true);
    feedback_.OnUiClick();
    EXPECT_EQ(audio_.Plays(), (std::vector<std::string>{"play music_menu", "play click"}));

    // Without a device nothing is asked of one.
    FeedbackManager silent(clock_, nullptr);
    EXPECT_FALSE(silent.LoadSounds("/nowhere"));
    silent.SetSFXEnabled(true);
    silent.OnUiClick();
}

}  // namespace
}  // namespace zq
