/*
 * Checks which haptic calls game and interface events produce, and when they stay silent. Events
 * go into a FeedbackManager, which consults its audio state, the haptics switch and the device,
 * and a recorder keeps the calls that get through. Eating also depends on the virtual clock,
 * because the manager counts the frames with a meal in a run and shapes the vibration by that
 * count. The last test pins the permissions of each audio state.
 */
#include "services/FeedbackManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/VirtualFrameClock.h"

namespace zq {
namespace {

// Records what the manager asks the device for.
class RecordingHaptics final : public Haptics {
public:
    // A preset fills in only the kind, and an emphasis has no duration; fields that are not given
    // stay 0.
    struct Call {
        std::string kind;
        float amplitude = 0, frequency = 0, duration = 0;
    };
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
    // A Tick is half a second, short enough to keep a run of eats alive; the run restarts after a
    // second.
    VirtualFrameClock clock_{0.5};
    RecordingHaptics haptics_;
    FeedbackManager feedback_{clock_, &haptics_};
};

TEST_F(FeedbackManagerTest, StartsInLoadingWithHapticsOnAndSoundOff) {
    // The addresses are compared, so the state has to be the shared LOADING object itself and not
    // an equal copy.
    EXPECT_EQ(&feedback_.GetAudioState(), &FeedbackManager::AudioState::LOADING);
    EXPECT_TRUE(feedback_.IsHapticsEnabled());
    EXPECT_FALSE(feedback_.IsSFXEnabled());
    EXPECT_FALSE(feedback_.IsBackgroundMusicEnabled());
    EXPECT_TRUE(feedback_.IsHapticsSupported());
    // The device is asked again on each call, so a change after construction shows at once.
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
    // A swipe has no cue: six events give five calls.
    feedback_.OnUiSwipe();
    std::vector<std::string> kinds;
    for (auto& c : haptics_.calls) kinds.push_back(c.kind);
    EXPECT_EQ(kinds, (std::vector<std::string>{"Selection", "Success", "Success", "Success", "Failure"}));
}

TEST_F(FeedbackManagerTest, NothingPlaysWhenSwitchedOffOrInAds) {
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
    // Half a second after the eat made during ADS, so this one continues the same run and brings
    // the count to 1, though neither was felt.
    feedback_.OnGameEat(true, false);
    EXPECT_EQ(feedback_.EatBatchCount(), 1);
    FeedbackManager noDevice(clock_, nullptr);
    noDevice.OnUiClick();  // no device: nothing to call, nothing breaks
}

TEST_F(FeedbackManagerTest, EatBatchesGrowPerFrameAndRestartAfterASecond) {
    feedback_.SetAudioState(FeedbackManager::AudioState::GAME);
    // Five seconds without a meal, well past the one-second limit, so that the next eat starts a
    // new run.
    clock_.Advance(5);
    feedback_.OnGameEat(true, false);  // first after a pause: run restarts at 0
    ASSERT_EQ(haptics_.calls.size(), 1u);
    EXPECT_FLOAT_EQ(haptics_.calls[0].amplitude, 0.45f);
    EXPECT_FLOAT_EQ(haptics_.calls[0].frequency, 0.0f);
    feedback_.OnGameEat(true, true);  // same frame: count unchanged
    EXPECT_EQ(feedback_.EatBatchCount(), 0);
    EXPECT_FLOAT_EQ(haptics_.calls[1].amplitude, 0.6f);
    feedback_.OnGameEat(false, false);  // another worm's meal is ignored
    EXPECT_EQ(haptics_.calls.size(), 2u);

    // Each Tick gives a new frame, so the count rises by one per eat. The run lasts 40 seconds in
    // all, but no gap in it exceeds half a second.
    for (int i = 1; i <= 80; ++i) {
        clock_.Tick();
        feedback_.OnGameEat(true, false);
        EXPECT_EQ(feedback_.EatBatchCount(), i);
    }
    // 80 eats in a run: n = (80 - 50) mod 25 + 50 = 55, a = 1.1.
    EXPECT_FLOAT_EQ(haptics_.calls.back().amplitude, 0.9f);
    // Only the value behind the vibration wraps: a count of 74 gives n = 74 and 75 gives 50 again,
    // while EatBatchCount itself goes on to 80.
    EXPECT_NEAR(haptics_.calls.back().frequency, 0.6f, 1e-6);
    clock_.Advance(1.5);
    feedback_.OnGameEat(true, false);
    EXPECT_EQ(feedback_.EatBatchCount(), 0);
}

TEST_F(FeedbackManagerTest, KillsAndDeathsVibrateBySquaredVolume) {
    feedback_.SetAudioState(FeedbackManager::AudioState::GAME);
    // 0.01 squared is 0.0001, too weak to be played; a volume of 0 is dropped as well.
    feedback_.OnWormKilled(0.01f, true);
    feedback_.OnWormDied(0.0f, true);
    EXPECT_TRUE(haptics_.calls.empty());
    feedback_.OnWormKilled(2.0f, true);
    feedback_.OnWormKilled(0.5f, false);
    feedback_.OnWormDied(0.5f, true);
    feedback_.OnWormDied(1.0f, false);
    ASSERT_EQ(haptics_.calls.size(), 4u);
    // The volume sets only the amplitude: 0.5 gives 0.25, and 2.0 is capped at 1 instead of
    // reaching 4. The flag picks the frequency, 0.8 or 0.5 for a kill and 0.3 or 0 for a death.
    // Kills last 0.3 and deaths 0.2.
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
    // No state allows both themes at once, and interface sounds and game sounds also exclude each
    // other. ADS is the only state that forbids haptics.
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
