#pragma once
// Everything the client keeps between launches, as typed items on fixed keys. No other code
// touches the preference store. Bind the stores once at start-up:
//   ZQPrefsStorage::Bind(preferenceStore, secretStore);
//   bool names = ZQPrefsStorage::SHOW_PLAYER_NAMES.Get(true);
// REFRESH_TOKEN lives in the secret store, never in the preference file or a log.
#include <cstdint>
#include <string>

namespace zq {

class PreferenceStore;
class SecretStore;

class ZQPrefsStorage {
public:
    template <class T>
    class Item {
    public:
        explicit Item(std::string key) : key(std::move(key)) {}
        virtual ~Item() = default;
        Item(const Item&) = delete;
        Item& operator=(const Item&) = delete;

        // The stored value, or the type's empty value when the key is absent.
        virtual T Get() const = 0;
        // The stored value, or `fallback` when the key is absent.
        virtual T Get(T fallback) const = 0;
        // Writes the value and makes it durable before returning; false when that failed.
        virtual bool Set(T value) const = 0;

        const std::string key;
    };

    class String final : public Item<std::string> {
    public:
        enum class Storage { Preferences, Secret };
        explicit String(std::string key, Storage storage = Storage::Preferences) : Item(std::move(key)), storage_(storage) {}
        std::string Get() const override { return Get(std::string()); }
        std::string Get(std::string fallback) const override;
        bool Set(std::string value) const override;

    private:
        Storage storage_;
    };

    // Stored as an integer, 1 or 0; any non-zero integer reads as true.
    class Bool final : public Item<bool> {
    public:
        using Item::Item;
        bool Get() const override { return Get(false); }
        bool Get(bool fallback) const override;
        bool Set(bool value) const override;
    };

    class Int final : public Item<std::int32_t> {
    public:
        enum class Form { Plain, Masked };
        explicit Int(std::string key, Form form = Form::Plain) : Item(std::move(key)), form_(form) {}
        std::int32_t Get() const override { return Get(0); }
        std::int32_t Get(std::int32_t fallback) const override;
        bool Set(std::int32_t value) const override;

        // The masked form keeps c (0..36) as c + 37 k with a random k in 0..65534.
        static constexpr std::int32_t MASK_MODULUS = 37;

    private:
        Form form_;
    };

    // Stored as decimal text; text that does not parse reads as absent.
    class Long final : public Item<std::int64_t> {
    public:
        using Item::Item;
        std::int64_t Get() const override { return Get(0); }
        std::int64_t Get(std::int64_t fallback) const override;
        bool Set(std::int64_t value) const override;
    };

    static const Bool CONSENT_STATE;
    static const Bool ALREADY_RATED;
    static const Bool SHOW_PLAYER_NAMES;
    static const Bool MUSIC_ENABLED;
    static const Bool SFX_ENABLED;
    static const Bool HAPTICS_ENABLED;
    static const String REFRESH_TOKEN;
    static const String CONTROL_MODE;
    static const String GAME_MODE;
    static const Int GAMES_PLAYED_COUNTER;
    static const String GUEST_NICKNAME;
    static const Int GUEST_SKIN;
    static const Long NOTIFICATION_SCHEDULE_TIME_TICKS;
    static const Int PREROLL_SHOW_COUNT;
    static const Bool SHARED_WITH_FRIENDS;
    // The desktop's sound settings: music and effects levels (0..100) and muting while the
    // window is in the background.
    static const Int MUSIC_VOLUME;
    static const Int SFX_VOLUME;
    static const Bool MUTE_IN_BACKGROUND;
    // Desktop settings.
    static const Bool FULLSCREEN;

    // The stores every item reads and writes; both must outlive their use. Tests rebind.
    // Unbound items read as absent and refuse to write.
    static void Bind(PreferenceStore& preferences, SecretStore& secrets);
    static void Unbind();
    static bool IsBound();
};

}  // namespace zq
