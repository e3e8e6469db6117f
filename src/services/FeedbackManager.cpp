/*
 * Turns interface and game events into sounds and haptics. Interface sounds pass PlayUi and game
 * sounds PlayGame, each checking the current audio state, and both end in Start, which looks up
 * the loaded sound and plays it. Music is not started by events: ApplyAudioState works out the
 * wanted track and acts only when it differs from music_. Volumes, the effects switch and muting
 * set bus gains through ApplyBuses, apart from the gain of each single sound. Without an audio
 * device the sound paths return early, while haptics still work.
 */
#include "services/FeedbackManager.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "session/Portion.h"
#include "shell/Logger.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("FeedbackManager");
const char* Text(bool v) { return v ? "true" : "false"; }

// The tags tell the two loops apart at the device, so that one can be stopped while the other
// plays on.
constexpr std::uint16_t HASTE_TAG = 1;
constexpr std::uint16_t MUSIC_TAG = 2;
constexpr float MUSIC_CROSS_FADE_SEC = 1.2f;
constexpr float MUTE_FADE_SEC = 0.3f;
constexpr float UNMUTE_FADE_SEC = 1.0f;

struct SoundEntry {
    const char* name;
    float gain;  // its level in the mix
};
// In the order of FeedbackManager::Sound.
constexpr SoundEntry SOUNDS[] = {{"eat", 0.55f},       {"powerup", 0.8f},     {"haste_start", 0.6f},  {"haste_loop", 0.35f},
                                 {"kill", 0.9f},       {"headshot", 1.0f},    {"death", 1.0f},        {"worm_death", 0.6f},
                                 {"level_up", 0.85f},  {"coins", 0.8f},       {"click", 0.6f},        {"error", 0.7f},
                                 {"swipe", 0.5f},      {"toaster", 0.7f},     {"round_start", 0.85f}, {"result", 0.9f},
                                 {"music_menu", 0.6f}, {"music_round", 0.55f}};
// A sound added to the enum without a row here stops the build; a wrong order of rows does not,
// and would play the wrong files.
static_assert(std::size(SOUNDS) == static_cast<std::size_t>(FeedbackManager::Sound::Count));

// Sliders are linear to the ear, roughly: the gain follows the square of the setting.
float Level(int percent) {
    const float p = static_cast<float>(std::clamp(percent, 0, 100)) / 100.0f;
    // A setting of 50 gives a gain of 0.25, and 100 gives 1.
    return p * p;
}

// The batch rule's position in a run: counts past 74 cycle through 50..74.
int CycledBatch(int count) { return count < 75 ? count : (count - 50) % 25 + 50; }
}  // namespace

//                                                        gameTheme mainTheme uiSfx gameSfx haptics
const FeedbackManager::AudioState FeedbackManager::AudioState::LOADING{false, false, true, false, true};
const FeedbackManager::AudioState FeedbackManager::AudioState::MAIN_MENU{false, true, true, false, true};
const FeedbackManager::AudioState FeedbackManager::AudioState::GAME{true, false, false, true, true};
const FeedbackManager::AudioState FeedbackManager::AudioState::CONGRATULATIONS{false, false, true, false, true};
const FeedbackManager::AudioState FeedbackManager::AudioState::ADS{false, false, false, false, false};

// Count, which stands for no sound, gets an empty name instead of a read past the table.
const char* FeedbackManager::SoundName(Sound sound) {
    const auto i = static_cast<std::size_t>(sound);
    return i < std::size(SOUNDS) ? SOUNDS[i].name : "";
}

float FeedbackManager::EatPitch(int batchCount) {
    // Three quarters of an octave over the first 50 eats of a run, then up and down the top.
    const float a = static_cast<float>(CycledBatch(std::max(0, batchCount))) * 0.02f;
    // After 50 eats a is 1 and the pitch 2^0.75, about 1.68. At 74 it reaches about 2.16, and 75
    // drops back to the pitch of 50.
    return std::pow(2.0f, 0.75f * a);
}

FeedbackManager::FeedbackManager(const FrameClock& clock, Haptics* haptics, AudioDevice* audio)
    : clock_(clock), haptics_(haptics), audio_(audio) {
    // Until LoadSounds fills the table, every entry reads as missing and Start plays nothing.
    std::fill(std::begin(sounds_), std::end(sounds_), AudioDevice::NO_SOUND);
}

bool FeedbackManager::LoadSounds(const std::string& dir) {
    if (!audio_ || !audio_->IsPlaying()) return false;
    int missing = 0;
    for (std::size_t i = 0; i < std::size(SOUNDS); ++i) {
        const std::string path = (std::filesystem::path(dir) / (std::string(SOUNDS[i].name) + ".wav")).string();
        // A missing file leaves NO_SOUND in its slot, so the other sounds still work and only the
        // return value and one warning tell of it.
        sounds_[i] = audio_->Load(path);
        if (sounds_[i] == AudioDevice::NO_SOUND) ++missing;
    }
    if (missing > 0) LOG.Warn(std::to_string(missing) + " sounds missing in " + dir);
    // The gains are set without a fade before any music starts, so the first track does not begin
    // at a wrong level.
    ApplyBuses(0.0f);
    ApplyAudioState();
    return missing == 0;
}

void FeedbackManager::SetSFXEnabled(bool value) {
    sfxEnabled_ = value;
    LOG.Info(std::string("setSFXEnabled: ") + Text(value));
    ApplyBuses(0.05f);
    // The bus gain alone would only silence the haste loop; stopping it also clears hasting_, so a
    // later move report can start it afresh.
    if (!SfxOn()) StopHaste();
}

void FeedbackManager::SetBackgroundMusicEnabled(bool value) {
    bgMusicEnabled_ = value;
    LOG.Info(std::string("setBackgroundMusicEnabled: ") + Text(value));
    ApplyAudioState();
}

void FeedbackManager::SetHapticsEnabled(bool value) {
    hapticsEnabled_ = value;
    LOG.Info(std::string("setHapticsEnabled: ") + Text(value));
}

void FeedbackManager::SetAudioState(const AudioState& state) {
    // Only the address is kept, so the state must outlive this manager, as the static constants
    // above do.
    audioState_ = &state;
    ApplyAudioState();
}

void FeedbackManager::SetMusicVolume(int percent) {
    musicVolume_ = std::clamp(percent, 0, 100);
    ApplyBuses(0.1f);
}

void FeedbackManager::SetSfxVolume(int percent) {
    sfxVolume_ = std::clamp(percent, 0, 100);
    ApplyBuses(0.1f);
}

void FeedbackManager::SetMasterVolume(int percent) {
    masterVolume_ = std::clamp(percent, 0, 100);
    ApplyBuses(0.1f);
}

void FeedbackManager::SetOverrides(std::optional<bool> music, std::optional<bool> sfx) {
    musicOverride_ = music;
    sfxOverride_ = sfx;
    // The gains jump to the new values, but a change of music track below still takes its
    // cross-fade.
    ApplyBuses(0.0f);
    ApplyAudioState();
}

void FeedbackManager::SetMuted(bool muted) {
    // Repeating the same value must not send the gains again, as that could restart a fade that is
    // under way.
    if (muted == muted_) return;
    muted_ = muted;
    // Before the first sound there is nothing to fade: a mute from the start holds at once.
    ApplyBuses(!played_ ? 0.0f : (muted ? MUTE_FADE_SEC : UNMUTE_FADE_SEC));
}

void FeedbackManager::ApplyBuses(float fadeSec) {
    if (!audio_) return;
    // Muting zeroes only the master gain and leaves the stored volumes alone, so unmuting returns
    // to the level set last, even if it was changed while muted.
    audio_->SetBusGain(AudioBus::Master, muted_ ? 0.0f : Level(masterVolume_), fadeSec);
    audio_->SetBusGain(AudioBus::Music, Level(musicVolume_), fadeSec);
    audio_->SetBusGain(AudioBus::Sfx, SfxOn() ? Level(sfxVolume_) : 0.0f, fadeSec);
}

void FeedbackManager::ApplyAudioState() {
    if (!audio_) return;
    // Count means no music. The round's track is tested last, so it wins if a state allows both.
    Sound wanted = Sound::Count;
    if (MusicOn() && audioState_->mainThemeAllowed) wanted = Sound::MusicMenu;
    if (MusicOn() && audioState_->gameThemeAllowed) wanted = Sound::MusicRound;
    if (wanted != music_) {
        const AudioDevice::SoundId id = wanted == Sound::Count ? AudioDevice::NO_SOUND : sounds_[static_cast<int>(wanted)];
        // No music wanted and a track whose file is missing end the same way: the playing track
        // fades out.
        if (id == AudioDevice::NO_SOUND) {
            audio_->Stop(MUSIC_TAG, MUSIC_CROSS_FADE_SEC);
        } else {
            AudioPlay how;
            how.gain = SOUNDS[static_cast<int>(wanted)].gain;
            how.bus = AudioBus::Music;
            how.loopTag = MUSIC_TAG;
            how.fadeSec = MUSIC_CROSS_FADE_SEC;
            audio_->Play(id, how);
            played_ = true;
            if (onSound) onSound(SoundName(wanted), how.gain, 0.0f);
        }
        // Set even when the track has no sound, so that later calls with the same wish do nothing.
        music_ = wanted;
    }
    // Outside the test above, because a state can forbid game sounds without changing the music; a
    // running haste loop must end then too.
    if (!audioState_->gameSfxAllowed) StopHaste();
}

void FeedbackManager::Start(Sound sound, float gain, float pan, float pitch) {
    if (!audio_ || !SfxOn() || gain <= 0.0f) return;
    const AudioDevice::SoundId id = sounds_[static_cast<int>(sound)];
    if (id == AudioDevice::NO_SOUND) return;
    AudioPlay how;
    // The event's gain is scaled by the sound's level in the mix: a kill at 0.25 plays at 0.25 *
    // 0.9 = 0.225.
    how.gain = std::min(1.0f, gain * SOUNDS[static_cast<int>(sound)].gain);
    how.pan = std::clamp(pan, -1.0f, 1.0f);
    how.pitch = pitch;
    // The loop gets a tag so that StopHaste can end it later, and a short fade in so that it does
    // not cut in hard.
    if (sound == Sound::HasteLoop) {
        how.loopTag = HASTE_TAG;
        how.fadeSec = 0.15f;
    }
    audio_->Play(id, how);
    played_ = true;
    // Reached only when a sound was handed to the device; the gain reported includes the mix level
    // but not the bus gains.
    if (onSound) onSound(SoundName(sound), how.gain, how.pan);
}

void FeedbackManager::PlayUi(Sound sound) {
    if (audioState_->uiSfxAllowed) Start(sound, 1.0f, 0.0f, 1.0f);
}

// The volume test is written as a negated "greater than" so that a NaN volume is turned away as
// well.
void FeedbackManager::PlayGame(Sound sound, float volume, float pan, float pitch) {
    // Below the haptics' threshold a distant event is out of earshot too.
    if (!audioState_->gameSfxAllowed || !(volume > 0.01f)) return;
    const float v = std::min(volume, 1.0f);
    // Squaring makes distant events fall off faster: a volume of 0.5 plays at 0.25.
    Start(sound, v * v, pan, pitch);
}

void FeedbackManager::PlayGameSFXByName(const std::string& name, float volume) {
    for (std::size_t i = 0; i < std::size(SOUNDS); ++i)
        if (name == SOUNDS[i].name) PlayGame(static_cast<Sound>(i), volume);
}

void FeedbackManager::PlayUISFXByName(const std::string& name) {
    for (std::size_t i = 0; i < std::size(SOUNDS); ++i)
        if (name == SOUNDS[i].name) PlayUi(static_cast<Sound>(i));
}

void FeedbackManager::StopHaste() {
    if (!hasting_) return;
    // Cleared before the device check, so the haste state stays right without audio.
    hasting_ = false;
    if (!audio_) return;
    audio_->Stop(HASTE_TAG, 0.2f);
    if (onSoundStopped) onSoundStopped(SoundName(Sound::HasteLoop));
}

void FeedbackManager::Preset(Haptics::Preset preset) {
    if (HapticsOn()) haptics_->PlayPreset(preset);
}

void FeedbackManager::OnUiClick() {
    Preset(Haptics::Preset::Selection);
    PlayUi(Sound::Click);
}

void FeedbackManager::OnUiLevelUp() {
    Preset(Haptics::Preset::Success);
    PlayUi(Sound::LevelUp);
}

void FeedbackManager::OnUiCoinsReward() {
    Preset(Haptics::Preset::Success);
    PlayUi(Sound::Coins);
}

void FeedbackManager::OnUiCongrats() {
    Preset(Haptics::Preset::Success);
    // Raised as a round starts (the round's state is set first) and as it ends.
    if (audioState_->gameSfxAllowed) PlayGame(Sound::RoundStart, 1.0f);
    else PlayUi(Sound::Result);
}

void FeedbackManager::OnUiError() {
    Preset(Haptics::Preset::Failure);
    PlayUi(Sound::Error);
}

void FeedbackManager::OnUiSwipe() { PlayUi(Sound::Swipe); }

void FeedbackManager::OnUiToaster() { PlayUi(Sound::Toaster); }

void FeedbackManager::OnGameEat(float, bool isThisWorm, const Portion& portion) { OnGameEat(isThisWorm, portion.IsPowerUp()); }

void FeedbackManager::OnGameEat(bool isThisWorm, bool isPowerUp) {
    // Other worms' eating gives neither sound nor haptics and leaves the run's count alone.
    if (!isThisWorm) return;
    const float now = clock_.TimeSec();
    // A pause of more than one second starts a new run at 0, so the pitch falls back to its base;
    // a pause of exactly one second still continues the run.
    if (now - lastEatTime_ > 1.0f) {
        eatBatchCount_ = 0;
    } else if (now > lastEatTime_) {
        ++eatBatchCount_;  // several eats of one frame count once
    }
    lastEatTime_ = now;
    // One sound a frame: a frame's eats would only stack the same sound louder.
    if (isPowerUp) {
        // Power-ups are not held to one sound a frame, and they leave lastEatSoundTime_ alone, so
        // a plain eat in the same frame is still heard.
        PlayGame(Sound::PowerUp, 1.0f);
    } else if (now != lastEatSoundTime_) {
        PlayGame(Sound::Eat, 1.0f, 0.0f, EatPitch(eatBatchCount_));
        lastEatSoundTime_ = now;
    }
    if (!HapticsOn()) return;

    // Ten eats into a run a is 0.2, so a plain eat gets amplitude 0.7 * 0.9 = 0.63 and frequency
    // 0. At 50 it gets 0.9 and 0.5, while a power-up's 1.2 is cut to 1. The frequency starts to
    // rise only after 25 eats.
    const int n = CycledBatch(eatBatchCount_);
    const float a = static_cast<float>(n) * 0.02f;
    const float k = isPowerUp ? 1.2f : 0.9f;
    const float amplitude = std::clamp(std::clamp(a + 0.5f, 0.0f, 1.0f) * k, 0.0f, 1.0f);
    const float frequency = std::clamp(a - 0.5f, 0.0f, 1.0f);
    haptics_->PlayEmphasis(amplitude, frequency);
}

void FeedbackManager::OnWormKilled(float volume, bool isHeadShot, float pan) {
    PlayGame(isHeadShot ? Sound::Headshot : Sound::Kill, volume, pan);
    // The haptics are checked apart from the sound: PlayGame returning early for a state without
    // game sounds does not end this method.
    if (!HapticsOn() || !(volume > 0.01f)) return;
    const float v = std::min(volume, 1.0f);
    haptics_->PlayConstant(v * v, isHeadShot ? 0.8f : 0.5f, 0.3f);
}

void FeedbackManager::OnWormDied(float volume, bool isThis, float pan) {
    // The loop runs until it is stopped, so the player's own death ends it here instead of waiting
    // for a move report without haste.
    if (isThis) StopHaste();
    // The player's own death is always centred; other deaths keep the direction they came from.
    PlayGame(isThis ? Sound::Death : Sound::WormDeath, volume, isThis ? 0.0f : pan);
    if (!HapticsOn() || !(volume > 0.01f)) return;
    const float v = std::min(volume, 1.0f);
    haptics_->PlayConstant(v * v, isThis ? 0.3f : 0.0f, 0.2f);
}

void FeedbackManager::OnWormMoved(float, std::int16_t wormId, bool haste) {
    // Reports that repeat the known state are ignored, so the loop starts once per haste and not
    // with each move. With isOwnWorm unset nothing happens at all.
    if (!isOwnWorm || !isOwnWorm(wormId) || haste == hasting_) return;
    if (!haste) {
        StopHaste();
        return;
    }
    // Returning before hasting_ is set lets a later report try again, so a haste that began while
    // effects were off is heard once they are allowed.
    if (!audioState_->gameSfxAllowed || !SfxOn()) return;
    hasting_ = true;
    // The start sound plays once while the loop fades in beneath it.
    Start(Sound::HasteStart, 1.0f, 0.0f, 1.0f);
    Start(Sound::HasteLoop, 1.0f, 0.0f, 1.0f);
}

}  // namespace zq
