/*
 * Stands in for an audio device while a worker thread opens the real one. Run opens it, decodes
 * the queued paths and leaves both results under the mutex; Load, Play, Stop and SetBusGain go
 * through Poll, which notices the finish and has Adopt take the results over. Until then levels
 * and repeating voices are stored for replay. Ids given to callers are indexes into the list of
 * requested sounds, which Real translates to the device's own.
 */
#include "runtime/audio/DeferredAudioDevice.h"

#include <algorithm>
#include <exception>

#include "runtime/Log.h"
#include "runtime/audio/NullAudioDevice.h"

namespace zq {

namespace {
const LogChannel& Log() {
    static const std::shared_ptr<LogChannel> CHANNEL = LogChannel::Get("DeferredAudioDevice");
    return *CHANNEL;
}
}  // namespace

// worker_ is the last member declared, so the mutex and lists that Run touches exist before the
// thread starts.
DeferredAudioDevice::DeferredAudioDevice(Opener open) : worker_([this, open = std::move(open)] { Run(open); }) {}

// Destroying a thread that is still joinable ends the program, and Run uses this object's members
// until it returns.
DeferredAudioDevice::~DeferredAudioDevice() {
    if (worker_.joinable()) worker_.join();
}

void DeferredAudioDevice::Run(const Opener& open) {
    std::unique_ptr<AudioDevice> device;
    try {
        device = open();
    } catch (const std::exception& e) {
        Log().Warn(std::string("the audio device did not open: ") + e.what());
    }
    if (!device) device = std::make_unique<NullAudioDevice>();
    // Loads asked for while this runs are decoded too, until none is left.
    for (std::size_t done = 0;;) {
        std::vector<std::string> todo;
        {
            std::lock_guard lock(mutex_);
            // The test and the handover share one lock with Load's push, so a late path is either
            // seen here or Load finds finished_ set.
            if (done == paths_.size()) {
                opened_ = std::move(device);
                finished_ = true;
                return;
            }
            // Copied so that decoding runs unlocked while Load may grow paths_. With 3 paths done
            // and 2 added meanwhile, this takes indexes 3 and 4.
            todo.assign(paths_.begin() + static_cast<std::ptrdiff_t>(done), paths_.end());
        }
        std::vector<SoundId> ids;
        for (const auto& path : todo) ids.push_back(device->Load(path));
        std::lock_guard lock(mutex_);
        // Failed loads are kept as NO_SOUND, so that position i still belongs to paths_[i].
        decodedIds_.insert(decodedIds_.end(), ids.begin(), ids.end());
        done += todo.size();
    }
}

bool DeferredAudioDevice::Poll() {
    if (device_) return true;
    {
        std::lock_guard lock(mutex_);
        if (!finished_) return false;
    }
    Adopt();
    return true;
}

void DeferredAudioDevice::Wait() {
    if (worker_.joinable()) worker_.join();
    Poll();
}

void DeferredAudioDevice::Adopt() {
    if (worker_.joinable()) worker_.join();
    device_ = std::move(opened_);
    realIds_ = std::move(decodedIds_);
    // Levels first: a mute set before the device opened holds from its first sample.
    for (int bus = 0; bus < 3; ++bus)
        if (gains_[bus].set) device_->SetBusGain(static_cast<AudioBus>(bus), gains_[bus].value, 0.0f);
    for (const Loop& loop : loops_)
        if (const SoundId id = Real(loop.sound); id != NO_SOUND) device_->Play(id, loop.how);
    loops_.clear();
}

AudioDevice::SoundId DeferredAudioDevice::Real(SoundId sound) const {
    if (sound < 0 || static_cast<std::size_t>(sound) >= realIds_.size()) return NO_SOUND;
    return realIds_[static_cast<std::size_t>(sound)];
}

AudioDevice::SoundId DeferredAudioDevice::Load(const std::string& path) {
    if (!Poll()) {
        std::lock_guard lock(mutex_);
        // Checked again because the worker may finish between Poll's unlock and this lock; a path
        // queued then would not be decoded.
        if (!finished_) {
            paths_.push_back(path);
            return static_cast<SoundId>(paths_.size() - 1);
        }
    }
    Poll();
    realIds_.push_back(device_->Load(path));
    return static_cast<SoundId>(realIds_.size() - 1);
}

void DeferredAudioDevice::Play(SoundId sound, const AudioPlay& how) {
    if (sound == NO_SOUND) return;
    if (Poll()) {
        if (const SoundId id = Real(sound); id != NO_SOUND) device_->Play(id, how);
        return;
    }
    // A cue now would be heard late; a repeating voice is still meant to play once it can.
    const bool music = how.bus == AudioBus::Music;
    if (!music && how.loopTag == 0) return;
    if (music) std::erase_if(loops_, [](const Loop& l) { return l.how.bus == AudioBus::Music; });
    loops_.push_back({sound, how});
}

void DeferredAudioDevice::Stop(std::uint16_t loopTag, float fadeSec) {
    if (Poll()) {
        device_->Stop(loopTag, fadeSec);
        return;
    }
    std::erase_if(loops_, [loopTag](const Loop& l) { return l.how.loopTag == loopTag; });
}

void DeferredAudioDevice::SetBusGain(AudioBus bus, float gain, float fadeSec) {
    if (Poll()) {
        device_->SetBusGain(bus, gain, fadeSec);
        return;
    }
    // The fade time is dropped: nothing sounds yet, so Adopt needs just the latest level.
    gains_[static_cast<int>(bus)] = {true, gain};
}

}  // namespace zq
