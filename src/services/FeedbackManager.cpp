/*
 * Turns game and interface events into haptic calls, all behind one gate: a haptics object, the
 * player's switch and the current audio state. Eating is the one cue with memory, since a streak
 * of eats raises its strength. The music and sound switches are just stored and logged.
 */
#include "services/FeedbackManager.h"

#include <algorithm>

#include "session/Portion.h"
#include "shell/Logger.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("FeedbackManager");
const char* Text(bool v) { return v ? "true" : "false"; }
}  // namespace

//                                                        gameTheme mainTheme uiSfx gameSfx haptics
const FeedbackManager::AudioState FeedbackManager::AudioState::LOADING{false, false, true, false, true};
const FeedbackManager::AudioState FeedbackManager::AudioState::MAIN_MENU{false, true, true, false, true};
const FeedbackManager::AudioState FeedbackManager::AudioState::GAME{true, false, false, true, true};
const FeedbackManager::AudioState FeedbackManager::AudioState::CONGRATULATIONS{false, false, true, false, true};
// Having haptics off here closes the gate whatever the player's switch says.
const FeedbackManager::AudioState FeedbackManager::AudioState::ADS{false, false, false, false, false};

FeedbackManager::FeedbackManager(const FrameClock& clock, Haptics* haptics) : clock_(clock), haptics_(haptics) {}

void FeedbackManager::SetSFXEnabled(bool value) {
    sfxEnabled_ = value;
    LOG.Info(std::string("setSFXEnabled: ") + Text(value));
}

void FeedbackManager::SetBackgroundMusicEnabled(bool value) {
    bgMusicEnabled_ = value;
    LOG.Info(std::string("setBackgroundMusicEnabled: ") + Text(value));
}

void FeedbackManager::SetHapticsEnabled(bool value) {
    hapticsEnabled_ = value;
    LOG.Info(std::string("setHapticsEnabled: ") + Text(value));
}

void FeedbackManager::Preset(Haptics::Preset preset) {
    if (HapticsOn()) haptics_->PlayPreset(preset);
}

void FeedbackManager::OnUiClick() { Preset(Haptics::Preset::Selection); }
void FeedbackManager::OnUiLevelUp() { Preset(Haptics::Preset::Success); }
void FeedbackManager::OnUiCoinsReward() { Preset(Haptics::Preset::Success); }
void FeedbackManager::OnUiCongrats() { Preset(Haptics::Preset::Success); }
void FeedbackManager::OnUiError() { Preset(Haptics::Preset::Failure); }

void FeedbackManager::OnGameEat(float, bool isThisWorm, const Portion& portion) { OnGameEat(isThisWorm, portion.IsPowerUp()); }

void FeedbackManager::OnGameEat(bool isThisWorm, bool isPowerUp) {
    // Eats by other worms neither vibrate nor touch the streak.
    if (!isThisWorm) return;
    const float now = clock_.TimeSec();
    // A pause of more than one second ends the streak; an eat at exactly one second still
    // continues it.
    if (now - lastEatTime_ > 1.0f) {
        eatBatchCount_ = 0;
    } else if (now > lastEatTime_) {
        ++eatBatchCount_;  // several eats of one frame count once
    }
    lastEatTime_ = now;
    // Checked after the counting, so the streak stays current while haptics are off.
    if (!HapticsOn()) return;

    // From 75 on the count cycles through 50 to 74, so a long streak keeps varying: 75 gives 50,
    // 99 gives 74 and 100 gives 50 again.
    const int n = eatBatchCount_ < 75 ? eatBatchCount_ : (eatBatchCount_ - 50) % 25 + 50;
    const float a = static_cast<float>(n) * 0.02f;
    const float k = isPowerUp ? 1.2f : 0.9f;
    // At n = 10, a is 0.2 and an ordinary portion gives 0.7 * 0.9 = 0.63. From n = 25 the inner
    // clamp holds 1, so ordinary portions stay at 0.9 and power-ups reach 1.
    const float amplitude = std::clamp(std::clamp(a + 0.5f, 0.0f, 1.0f) * k, 0.0f, 1.0f);
    // Stays 0 up to n = 25, then climbs to 0.98 at n = 74.
    const float frequency = std::clamp(a - 0.5f, 0.0f, 1.0f);
    haptics_->PlayEmphasis(amplitude, frequency);
}

void FeedbackManager::OnWormKilled(float volume, bool isHeadShot) {
    // The negated comparison also turns away a NaN volume.
    if (!HapticsOn() || !(volume > 0.01f)) return;
    const float v = std::min(volume, 1.0f);
    // Squaring makes distant kills fade faster: volume 0.5 gives 0.25.
    haptics_->PlayConstant(v * v, isHeadShot ? 0.8f : 0.5f, 0.3f);
}

void FeedbackManager::OnWormDied(float volume, bool isThis) {
    if (!HapticsOn() || !(volume > 0.01f)) return;
    const float v = std::min(volume, 1.0f);
    // Same squared volume as for a kill, but the second value is 0 unless isThis is set.
    haptics_->PlayConstant(v * v, isThis ? 0.3f : 0.0f, 0.2f);
}

}  // namespace zq
