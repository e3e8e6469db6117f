/*
 * Opens the sound output through SDL_mixer and has a Mixer fill the stream. The constructor starts
 * SDL's audio subsystem, opens the device, builds the Mixer for the reported rate and then
 * installs Hook, which SDL calls on its audio thread. Load decodes a file, registers its samples
 * with the Mixer and keeps the chunk that owns them. OpenOrNull turns a failed opening into a
 * device that plays nothing.
 */
#include "runtime/audio/SdlAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <stdexcept>

#include "runtime/Log.h"
#include "runtime/audio/AlsaErrorHandler.h"
#include "runtime/audio/NullAudioDevice.h"

namespace zq {

namespace {
constexpr int RATE = 48000;
// 512 frames: about 11 ms a callback, so a cue is heard within two of them.
constexpr int BUFFER_FRAMES = 512;

const LogChannel& Log() {
    static const std::shared_ptr<LogChannel> CHANNEL = LogChannel::Get("SdlAudioDevice");
    return *CHANNEL;
}
}  // namespace

void SdlAudioDevice::ChunkFree::operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }

SdlAudioDevice::SdlAudioDevice() {
    // Before SDL's ALSA driver starts probing: its failures are logged, not printed.
    AlsaErrorHandler::Install();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw std::runtime_error(std::string("no audio: ") + SDL_GetError());
    audioInit_ = true;
    if (Mix_OpenAudioDevice(RATE, AUDIO_F32SYS, 2, BUFFER_FRAMES, nullptr, 0) != 0) {
        // Copied before the shutdown call can replace the error text. The destructor does not run
        // when a constructor throws, so the subsystem is released here.
        const std::string why = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw std::runtime_error("no audio device: " + why);
    }
    opened_ = true;
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    rate_ = frequency;
    const char* driver = SDL_GetCurrentAudioDriver();
    driver_ = driver ? driver : "unknown";
    mixer_ = std::make_unique<Mixer>(rate_);
    // Nothing of SDL_mixer's own channels is used: the hook writes the whole stream.
    Mix_AllocateChannels(0);
    // Hooked after mixer_ exists, because the callback may run at once and uses it.
    Mix_HookMusic(&SdlAudioDevice::Hook, this);
    Log().Info("audio: " + driver_ + ", " + std::to_string(rate_) + " Hz");
}

SdlAudioDevice::~SdlAudioDevice() {
    if (opened_) {
        // Unhooked before the chunks are freed: the callback reads their samples through the
        // Mixer's voices.
        Mix_HookMusic(nullptr, nullptr);
        chunks_.clear();
        Mix_CloseAudio();
    }
    if (audioInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::unique_ptr<AudioDevice> SdlAudioDevice::OpenOrNull() {
    try {
        return std::make_unique<SdlAudioDevice>();
    } catch (const std::exception& e) {
        Log().Info(std::string(e.what()) + "; the game goes on without sound");
        return std::make_unique<NullAudioDevice>();
    }
}

void SdlAudioDevice::Hook(void* self, unsigned char* stream, int bytes) {
    // The device was opened without allowed changes, so the stream is float stereo.
    auto* device = static_cast<SdlAudioDevice*>(self);
    // A stereo float frame is 8 bytes, so a 4096-byte stream is 512 frames.
    device->mixer_->Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

AudioDevice::SoundId SdlAudioDevice::Load(const std::string& path) {
    Mix_Chunk* raw = Mix_LoadWAV(path.c_str());
    if (!raw) {
        Log().Warn("cannot load sound " + path + ": " + Mix_GetError());
        return NO_SOUND;
    }
    std::unique_ptr<Mix_Chunk, ChunkFree> chunk(raw);
    // Mix_LoadWAV converts to the opened device's format, so alen counts bytes of float stereo:
    // 384000 bytes are 48000 frames.
    const std::size_t frames = chunk->alen / (2 * sizeof(float));
    const int id = mixer_->AddSound(reinterpret_cast<const float*>(chunk->abuf), frames);
    if (id < 0) {
        Log().Warn("cannot load sound " + path + ": empty or too many sounds");
        return NO_SOUND;
    }
    // The Mixer holds a bare pointer into the chunk. Moving the owner leaves the samples where
    // they are.
    chunks_.push_back(std::move(chunk));
    return id;
}

}  // namespace zq
