#pragma once
// Every audible and tactile cue of the client: button taps, errors, level-ups, eating, kills
// and deaths. It keeps the three user switches (pushed in by the settings screen; it never
// reads the preferences itself) and the current audio state. Only haptics produce output; the
// music and sound hooks record their switch and do nothing else.
#include <cstdint>
#include <string>

#include "runtime/FrameClock.h"
#include "runtime/Haptics.h"
#include "session/IFeedbackManager.h"

namespace zq {

class FeedbackManager final : public IFeedbackManager {
public:
    // What kinds of feedback the current screen allows.
    struct AudioState {
        bool gameThemeAllowed;
        bool mainThemeAllowed;
        bool uiSfxAllowed;
        bool gameSfxAllowed;
        bool hapticsAllowed;

        static const AudioState LOADING;
        static const AudioState MAIN_MENU;
        static const AudioState GAME;
        static const AudioState CONGRATULATIONS;
        static const AudioState ADS;
    };

    // `haptics` may be null (no vibration at all). Both must outlive the manager.
    FeedbackManager(const FrameClock& clock, Haptics* haptics);

    bool IsHapticsSupported() const { return haptics_ && haptics_->IsSupported(); }

    void SetSFXEnabled(bool value);
    void SetBackgroundMusicEnabled(bool value);
    void SetHapticsEnabled(bool value);
    void SetAudioState(const AudioState& state) { audioState_ = &state; }
    const AudioState& GetAudioState() const { return *audioState_; }
    bool IsSFXEnabled() const { return sfxEnabled_; }
    bool IsBackgroundMusicEnabled() const { return bgMusicEnabled_; }
    bool IsHapticsEnabled() const { return hapticsEnabled_; }
    int EatBatchCount() const { return eatBatchCount_; }

    void OnUiClick();
    void OnUiLevelUp();
    void OnUiCoinsReward();
    void OnUiCongrats();
    void OnUiError();
    void OnUiSwipe() {}

    void OnGameEat(float volume, bool isThisWorm, const Portion& portion) override;
    // The eat rule on its own: whether the eaten portion was a power-up.
    void OnGameEat(bool isThisWorm, bool isPowerUp);
    void OnWormKilled(float volume, bool isHeadShot) override;
    void OnWormDied(float volume, bool isThis) override;

    // Sound hooks: no sound in this client.
    void OnWormAppeared(std::int16_t, float) override {}
    void OnWormDisappeared(std::int16_t) override {}
    void OnWormMoved(float, std::int16_t, bool) override {}
    void PlayGameSFXByName(const std::string&, float) {}
    void PlayUISFXByName(const std::string&) {}
    void PlayGameEat(float) {}
    void PlayGameEatEnergy(float) {}
    void PlayGameEatCoin(float) {}
    void PlayGameEatZoom(float) {}
    void PlayGameEatVelocity(float) {}
    void PlayGameEatFlexible(float) {}
    void PlayGameEatMagnetic(float) {}
    void PlayGameEatX2(float) {}
    void PlayGameEatX5(float) {}
    void PlayGameEatX10(float) {}
    void PlayGameDeath(float) {}
    void PlayGameHeadshot(float) {}
    void PlayGameAlarm(float) {}
    void PlayGameMagnetField(float) {}
    void ApplyAudioState() {}

private:
    bool HapticsOn() const { return haptics_ && hapticsEnabled_ && audioState_->hapticsAllowed; }
    void Preset(Haptics::Preset preset);

    const FrameClock& clock_;
    Haptics* haptics_;

    const AudioState* audioState_ = &AudioState::LOADING;
    bool bgMusicEnabled_ = false;
    bool sfxEnabled_ = false;
    bool hapticsEnabled_ = true;
    float lastEatTime_ = 0.0f;
    int eatBatchCount_ = 0;
};

}  // namespace zq
