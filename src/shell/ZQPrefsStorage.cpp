/*
 * Defines the game's persistent settings as typed keys over two stores, one for plain preferences
 * and one for secrets. The key objects hold no value: each Get and Set goes to the store bound at
 * that moment. Bind must therefore come first; without it Get returns the fallback, and Set logs
 * an error and returns false. A setting is found by its key string alone, so changing that string
 * leaves values saved under the old one unread.
 */
#include "shell/ZQPrefsStorage.h"

#include <charconv>
#include <limits>

#include "runtime/PreferenceStore.h"
#include "runtime/SecretStore.h"
#include "shell/Logger.h"
#include "shell/Utils.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("ZQPrefsStorage");

// Borrowed pointers: nothing here deletes the stores, so they must outlive the binding.
struct Stores {
    PreferenceStore* preferences = nullptr;
    SecretStore* secrets = nullptr;
};
// A function-local static exists from its first use, whatever the initialisation order of other
// source files.
Stores& Bound() {
    static Stores stores;
    return stores;
}

// An unbound read is quiet because the caller's fallback covers it; an unbound write loses data,
// so it is logged.
PreferenceStore* Prefs(const std::string& key, bool writing) {
    PreferenceStore* p = Bound().preferences;
    if (!p && writing) LOG.Error("preference " + key + " written before the stores were bound; not stored");
    return p;
}
}  // namespace

const ZQPrefsStorage::Bool ZQPrefsStorage::CONSENT_STATE{"consentState_4"};
const ZQPrefsStorage::Bool ZQPrefsStorage::ALREADY_RATED{"alreadyRated"};
const ZQPrefsStorage::Bool ZQPrefsStorage::SHOW_PLAYER_NAMES{"showPlayerNames"};
const ZQPrefsStorage::Bool ZQPrefsStorage::MUSIC_ENABLED{"musicEnabled"};
const ZQPrefsStorage::Bool ZQPrefsStorage::SFX_ENABLED{"sfxEnabled"};
const ZQPrefsStorage::Bool ZQPrefsStorage::HAPTICS_ENABLED{"hapticsEnabled"};
// The one key here kept in the secret store; the others use the preference store.
const ZQPrefsStorage::String ZQPrefsStorage::REFRESH_TOKEN{"refresh_token", String::Storage::Secret};
const ZQPrefsStorage::String ZQPrefsStorage::CONTROL_MODE{"control_mode"};
const ZQPrefsStorage::String ZQPrefsStorage::GAME_MODE{"gameMode"};
const ZQPrefsStorage::Int ZQPrefsStorage::GAMES_PLAYED_COUNTER{"gamesPlayedCounter"};
const ZQPrefsStorage::String ZQPrefsStorage::GUEST_NICKNAME{"nickname"};
const ZQPrefsStorage::Int ZQPrefsStorage::GUEST_SKIN{"skin"};
const ZQPrefsStorage::Long ZQPrefsStorage::NOTIFICATION_SCHEDULE_TIME_TICKS{"notification_schedule_time_tick"};
// Masked changes the stored number, so switching the form would make values already saved read
// differently.
const ZQPrefsStorage::Int ZQPrefsStorage::PREROLL_SHOW_COUNT{"a863rqfd83", Int::Form::Masked};
const ZQPrefsStorage::Bool ZQPrefsStorage::SHARED_WITH_FRIENDS{"g97fisegf238r"};
const ZQPrefsStorage::Int ZQPrefsStorage::MUSIC_VOLUME{"musicVolume"};
const ZQPrefsStorage::Int ZQPrefsStorage::SFX_VOLUME{"sfxVolume"};
const ZQPrefsStorage::Bool ZQPrefsStorage::MUTE_IN_BACKGROUND{"muteInBackground"};
const ZQPrefsStorage::Bool ZQPrefsStorage::FULLSCREEN{"fullscreen"};

void ZQPrefsStorage::Bind(PreferenceStore& preferences, SecretStore& secrets) {
    Bound().preferences = &preferences;
    Bound().secrets = &secrets;
}

void ZQPrefsStorage::Unbind() { Bound() = {}; }

bool ZQPrefsStorage::IsBound() { return Bound().preferences && Bound().secrets; }

// The fallback is used only when the store has no value for the key, so a stored empty string is
// returned as it is.
std::string ZQPrefsStorage::String::Get(std::string fallback) const {
    if (storage_ == Storage::Secret) {
        SecretStore* s = Bound().secrets;
        if (!s) return fallback;
        return s->Get(key).value_or(std::move(fallback));
    }
    PreferenceStore* p = Prefs(key, false);
    if (!p) return fallback;
    return p->GetString(key).value_or(std::move(fallback));
}

bool ZQPrefsStorage::String::Set(std::string value) const {
    if (storage_ == Storage::Secret) {
        SecretStore* s = Bound().secrets;
        if (!s) {
            // Logs the key only, never the secret value.
            LOG.Error("secret " + key + " written before the stores were bound; not stored");
            return false;
        }
        return s->Set(key, value);
    }
    PreferenceStore* p = Prefs(key, true);
    return p && p->SetString(key, value);
}

bool ZQPrefsStorage::Bool::Get(bool fallback) const {
    PreferenceStore* p = Prefs(key, false);
    if (!p) return fallback;
    const auto v = p->GetInt(key);
    // Set writes 1 or 0, but any non-zero number reads as true.
    return v ? *v != 0 : fallback;
}

bool ZQPrefsStorage::Bool::Set(bool value) const {
    PreferenceStore* p = Prefs(key, true);
    return p && p->SetInt(key, value ? 1 : 0);
}

std::int32_t ZQPrefsStorage::Int::Get(std::int32_t fallback) const {
    PreferenceStore* p = Prefs(key, false);
    if (!p) return fallback;
    const auto v = p->GetInt(key);
    // The store hands back a wider integer; a number outside 32 bits counts as missing instead of
    // being cut down by the cast.
    if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max())
        return fallback;
    const auto stored = static_cast<std::int32_t>(*v);
    // Undoes the masking in Set: the remainder drops the added multiple of MASK_MODULUS.
    return form_ == Form::Masked ? stored % MASK_MODULUS : stored;
}

bool ZQPrefsStorage::Int::Set(std::int32_t value) const {
    PreferenceStore* p = Prefs(key, true);
    if (!p) return false;
    std::int64_t stored = value;
    if (form_ == Form::Masked) {
        // A fresh random multiple each time means that the same value is usually stored as a
        // different number. Only values in 0 .. MASK_MODULUS - 1 come back unchanged, and the sum
        // must fit 32 bits or Get returns the fallback.
        const auto k = static_cast<std::int64_t>(Utils::RANDOM()() % 65535u);  // 0..65534
        stored = value + MASK_MODULUS * k;
    }
    return p->SetInt(key, stored);
}

std::int64_t ZQPrefsStorage::Long::Get(std::int64_t fallback) const {
    PreferenceStore* p = Prefs(key, false);
    if (!p) return fallback;
    const auto text = p->GetString(key);
    if (!text || text->empty()) return fallback;
    std::int64_t v = 0;
    const char* begin = text->data();
    const char* end = begin + text->size();
    auto [ptr, ec] = std::from_chars(begin, end, v);
    // The whole text must be a number: "12x" stops before the end, and 9223372036854775808, one
    // above the maximum, reports an error. Both give the fallback.
    if (ec != std::errc() || ptr != end) return fallback;
    return v;
}

bool ZQPrefsStorage::Long::Set(std::int64_t value) const {
    PreferenceStore* p = Prefs(key, true);
    // Stored as decimal text, the form that Get parses, so the full 64-bit range survives.
    return p && p->SetString(key, std::to_string(value));
}

}  // namespace zq
