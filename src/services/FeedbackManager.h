#pragma once
// Every audible and tactile cue of the client: button taps, errors, level-ups, eating, kills
// and deaths, plus the music of the menu and the round. It keeps the user switches (pushed in
// by the settings screen; it never reads the preferences itself) and the current audio state,
// which decides what may sound: the menu or the round theme, interface or game effects.
// Sounds go to an audio device (a null one plays nothing); vibration to the haptics.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "runtime/FrameClock.h"
#include "runtime/Haptics.h"
#include "runtime/audio/AudioDevice.h"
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

    // The file stems of every sound (in the sounds folder, "<name>.wav").
    enum class Sound {
        Eat,
        PowerUp,
        HasteStart,
        HasteLoop,
        Kill,
        Headshot,
        Death,
        WormDeath,
        LevelUp,
        Coins,
        Click,
        Error,
        Swipe,
        Toaster,
        RoundStart,
        Result,
        MusicMenu,
        MusicRound,
        Count
    };
    static const char* SoundName(Sound sound);
    // The playback rate of the n-th eat of a run (n as the batch rule cycles it): rising.
    static float EatPitch(int batchCount);

    // `haptics` and `audio` may be null (no vibration, no sound). Both must outlive the manager.
    FeedbackManager(const FrameClock& clock, Haptics* haptics, AudioDevice* audio = nullptr);

    bool IsHapticsSupported() const { return haptics_ && haptics_->IsSupported(); }
    // Loads every sound from `dir` (before the first round); false when some are missing.
    bool LoadSounds(const std::string& dir);

    void SetSFXEnabled(bool value);
    void SetBackgroundMusicEnabled(bool value);
    void SetHapticsEnabled(bool value);
    void SetAudioState(const AudioState& state);
    const AudioState& GetAudioState() const { return *audioState_; }
    bool IsSFXEnabled() const { return sfxEnabled_; }
    bool IsBackgroundMusicEnabled() const { return bgMusicEnabled_; }
    bool IsHapticsEnabled() const { return hapticsEnabled_; }
    int EatBatchCount() const { return eatBatchCount_; }

    // Levels 0..100 (stored by the settings screen) and the run's master level.
    void SetMusicVolume(int percent);
    void SetSfxVolume(int percent);
    void SetMasterVolume(int percent);
    int GetMusicVolume() const { return musicVolume_; }
    int GetSfxVolume() const { return sfxVolume_; }
    // Switches forced for this run (command line); unset: the user's switch.
    void SetOverrides(std::optional<bool> music, std::optional<bool> sfx);
    // Silence while the window is in the background; the sound fades back when it returns.
    void SetMuted(bool muted);
    bool IsMuted() const { return muted_; }

    // Which worm is the player's own (for its haste sound); unset: none.
    std::function<bool(std::int16_t wormId)> isOwnWorm;
    // Told of every sound started: its name, gain and pan (the events log).
    std::function<void(const char* name, float gain, float pan)> onSound;
    // Told when a repeating sound is asked to stop (it fades out within a fifth of a second).
    std::function<void(const char* name)> onSoundStopped;

    void OnUiClick();
    void OnUiLevelUp();
    void OnUiCoinsReward();
    void OnUiCongrats();
    void OnUiError();
    void OnUiSwipe();
    // A toaster other than the level-up and coins ones (those have their own cues).
    void OnUiToaster();

    void OnGameEat(float volume, bool isThisWorm, const Portion& portion) override;
    // The eat rule on its own: whether the eaten portion was a power-up.
    void OnGameEat(bool isThisWorm, bool isPowerUp);
    void OnWormKilled(float volume, bool isHeadShot, float pan) override;
    void OnWormKilled(float volume, bool isHeadShot) { OnWormKilled(volume, isHeadShot, 0.0f); }
    void OnWormDied(float volume, bool isThis, float pan) override;
    void OnWormDied(float volume, bool isThis) { OnWormDied(volume, isThis, 0.0f); }

    void OnWormAppeared(std::int16_t, float) override {}
    void OnWormDisappeared(std::int16_t) override {}
    void OnWormMoved(float volume, std::int16_t wormId, bool haste) override;
    void PlayGameSFXByName(const std::string& name, float volume);
    void PlayUISFXByName(const std::string& name);
    void PlayGameEat(float volume) { PlayGame(Sound::Eat, volume); }
    void PlayGameEatEnergy(float volume) { PlayGame(Sound::PowerUp, volume); }
    void PlayGameEatCoin(float volume) { PlayGame(Sound::Coins, volume); }
    void PlayGameEatZoom(float volume) { PlayGame(Sound::PowerUp, volume); }
    void PlayGameEatVelocity(float volume) { PlayGame(Sound::PowerUp, volume); }
    void PlayGameEatFlexible(float volume) { PlayGame(Sound::PowerUp, volume); }
    void PlayGameEatMagnetic(float volume) { PlayGame(Sound::PowerUp, volume); }
    void PlayGameEatX2(float volume) { PlayGame(Sound::PowerUp, volume); }
    void PlayGameEatX5(float volume) { PlayGame(Sound::PowerUp, volume); }
    void PlayGameEatX10(float volume) { PlayGame(Sound::PowerUp, volume); }
    void PlayGameDeath(float volume) { PlayGame(Sound::Death, volume); }
    void PlayGameHeadshot(float volume) { PlayGame(Sound::Headshot, volume); }
    // Nothing raises these two; they have no sound of their own.
    void PlayGameAlarm(float) {}
    void PlayGameMagnetField(float) {}
    // Music and loops as the audio state and the switches allow: the menu or the round theme
    // (cross-faded), or none.
    void ApplyAudioState();

private:
    bool HapticsOn() const { return haptics_ && hapticsEnabled_ && audioState_->hapticsAllowed; }
    bool SfxOn() const { return sfxOverride_.value_or(sfxEnabled_); }
    bool MusicOn() const { return musicOverride_.value_or(bgMusicEnabled_); }
    void Preset(Haptics::Preset preset);
    void PlayUi(Sound sound);
    void PlayGame(Sound sound, float volume, float pan = 0.0f, float pitch = 1.0f);
    void Start(Sound sound, float gain, float pan, float pitch);
    void ApplyBuses(float fadeSec);
    void StopHaste();

    const FrameClock& clock_;
    Haptics* haptics_;
    AudioDevice* audio_;
    AudioDevice::SoundId sounds_[static_cast<int>(Sound::Count)];

    const AudioState* audioState_ = &AudioState::LOADING;
    bool bgMusicEnabled_ = false;
    bool sfxEnabled_ = false;
    bool hapticsEnabled_ = true;
    float lastEatTime_ = 0.0f;
    int eatBatchCount_ = 0;

    std::optional<bool> musicOverride_, sfxOverride_;
    int musicVolume_ = 70, sfxVolume_ = 80, masterVolume_ = 100;
    bool muted_ = false;
    bool played_ = false;
    Sound music_ = Sound::Count;  // the theme playing; Count: none
    bool hasting_ = false;
    float lastEatSoundTime_ = -1.0f;
};

}  // namespace zq
