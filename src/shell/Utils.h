#pragma once
// Small static helpers used everywhere: approaching a value over time, hashing, number
// formatting, random choices, colour parsing and conversion, and the enumeration name tables.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <iterator>
#include <list>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/Color.h"
#include "runtime/Json.h"
#include "shell/GameTypes.h"
#include "shell/GeoLocation.h"

namespace zq {

class Utils {
public:
    static constexpr std::string_view HEX_CHARS_STRING = "0123456789abcdef";
    static constexpr std::chrono::sys_seconds UTC_UNIX_EPOCH{};
    static constexpr std::array<std::pair<std::string_view, GameMode>, 2> STRING_TO_GAME_MODE_RESOLVER{{
        {"ARENA", GameMode::ARENA},
        {"TEAM2", GameMode::TEAM2},
    }};
    static constexpr std::array<std::pair<PropertyType, std::string_view>, 5> PROPERTY_TYPE_TO_STRING_RESOLVER{{
        {PropertyType::SKIN, "SKIN"},
        {PropertyType::EYES, "EYES"},
        {PropertyType::MOUTH, "MOUTH"},
        {PropertyType::GLASSES, "GLASSES"},
        {PropertyType::HAT, "HAT"},
    }};

    // The process-wide generator, seeded from the clock.
    static std::mt19937& RANDOM();

    // Moves current toward target at changePerSec without overshooting.
    // Inline: the world step calls it several times per portion and worm every frame.
    static float TimeDeltaIncrementSec(float current, float target, float deltaTimeSec, float changePerSec) {
        if (current < target) return std::min(target, current + deltaTimeSec * changePerSec);
        return std::max(target, current - deltaTimeSec * changePerSec);
    }

    // SHA-256 of the UTF-8 bytes, 64 lower-case hex digits.
    static std::string Hash(std::string_view text) { return Sha256(text); }
    static std::string Sha256(std::string_view text);
    // SHA-256 of the stream's remaining bytes; throws std::runtime_error when reading fails.
    static std::string Sha256(std::istream& stream);
    static std::string ByteArrayToHexString(std::span<const std::uint8_t> bytes);

    // 1234567 -> "1 234 567", -1234 -> "-1 234".
    static std::string SpaceSeparatedThousands(std::int64_t n);
    // UTF-8 to UTF-16 (what the game server's hello carries); broken sequences are skipped.
    static std::u16string ToUtf16(std::string_view utf8);

    // Uniform in 0 .. range-1; 0 when range is 0; std::invalid_argument for a negative range.
    static int Rand(int range);
    // Uniform in -2147483648 .. 2147483646.
    static int Rand();
    static std::string RandomHexString(int length);

    // A uniformly random element; std::invalid_argument for an empty array.
    template <class T>
    static const T& Any(std::span<const T> array) {
        if (array.empty()) throw std::invalid_argument("Any of an empty array");
        return array[static_cast<std::size_t>(Rand(static_cast<int>(array.size())))];
    }
    template <class T>
    static const T& Any(const std::vector<T>& array) {
        return Any(std::span<const T>(array));
    }

    // A uniformly random key among the entries that satisfy `predicate(entry)`; false (and the
    // key cleared) when there is none.
    template <class Map, class Pred>
    static bool TryGetRandomKey(const Map& map, Pred predicate, typename Map::key_type& key) {
        std::vector<const typename Map::key_type*> keys;
        for (const auto& entry : map)
            if (predicate(entry)) keys.push_back(&entry.first);
        if (keys.empty()) {
            key = typename Map::key_type{};
            return false;
        }
        key = *keys[static_cast<std::size_t>(Rand(static_cast<int>(keys.size())))];
        return true;
    }

    template <class Map>
    static typename Map::mapped_type GetValueByKeyOrDefault(const Map& map, const typename Map::key_type& key,
                                                            typename Map::mapped_type fallback) {
        auto it = map.find(key);
        return it == map.end() ? fallback : it->second;
    }

    // Removes and returns the first (last) element; std::out_of_range for an empty list.
    template <class T>
    static T PollFirst(std::list<T>& list) {
        if (list.empty()) throw std::out_of_range("PollFirst of an empty list");
        T value = std::move(list.front());
        list.pop_front();
        return value;
    }
    template <class T>
    static T PollLast(std::list<T>& list) {
        if (list.empty()) throw std::out_of_range("PollLast of an empty list");
        T value = std::move(list.back());
        list.pop_back();
        return value;
    }

    template <class C>
    static bool NotEmpty(const C* array) {
        return array != nullptr && !std::empty(*array);
    }
    template <class C>
    static bool NotEmpty(const C& array) {
        return !std::empty(array);
    }

    // Same object or both null: true; only one null: false; else equal by value.
    template <class T>
    static bool ObjectsEquals(const T* a, const T* b) {
        if (a == b) return true;
        if (a == nullptr || b == nullptr) return false;
        return *a == *b;
    }

    // Case-sensitive.
    static std::optional<GameMode> GameModeByName(std::string_view name);
    static std::optional<GameMode> GameModeById(std::int8_t id);
    static std::string_view NameOfGameMode(GameMode mode);
    static std::optional<std::string_view> NameOfPropertyType(PropertyType type);
    static std::optional<PropertyType> PropertyTypeByName(std::string_view name);

    // Decodes the middle part of a dot-separated token (Base64URL JSON) into `payload` with
    // T::FromJson. Not exactly two dots: `payload` cleared, false. A middle part that is not
    // Base64, UTF-8 JSON or a T throws std::runtime_error.
    template <class T>
    static bool ParseIdTokenPayload(std::string_view tokenString, T& payload) {
        std::string text;
        if (!TokenPayloadText(tokenString, text)) {
            payload = T{};
            return false;
        }
        payload = T::FromJson(Json::Parse(text));
        return true;
    }
    // Pads Base64 text to a multiple of four with "=".
    static std::string RepairBase64(std::string_view text);

    // Packs a location into 32 bits: bit 0 set, latitude in bits 1-15, longitude in 16-31.
    // 0 when there is no location.
    static std::int32_t ToGeoHash(const std::optional<GeoLocation>& location);

    // RGB, RGBA, RRGGBB or RRGGBBAA hex digits without "#"; `fallback` for anything else.
    static Color ParseHexColor(std::string_view hex, Color fallback);
    static Color ParseHexColor(std::string_view hex) { return ParseHexColor(hex, Color::White()); }
    static Color WithAlpha(Color colour, float alpha) { return {colour.r, colour.g, colour.b, alpha}; }
    // h, s, v in 0..1, h a fraction of a full turn.
    static Color ColorFromHSV(float h, float s, float v) { return ColorFromHSVA(h, s, v, 1.0f); }
    static Color ColorFromHSVA(float h, float s, float v, float a);
    static Color ColorFromHSL(float h, float s, float l) { return ColorFromHSLA(h, s, l, 1.0f); }
    static Color ColorFromHSLA(float h, float s, float l, float a);

    // Every HTML anchor <a href="address">text</a> becomes the UI's underlined link markup
    // <u><link="address">text</link></u> (an anchor without href links to ""). Text outside
    // anchors is kept; on a failure the input comes back unchanged and the error is logged.
    static std::string ConvertI18nStringToLinkMarkup(const std::string& text);
    // UTF-16 (names from the wire) to UTF-8; an unpaired surrogate becomes U+FFFD.
    static std::string Utf16ToUtf8(std::u16string_view text);
    // Appends one code point as UTF-8.
    static void AppendUtf8(std::string& out, std::uint32_t codePoint);

private:
    // The decoded middle part of a token; false when it has not exactly two dots. Throws when
    // the part is not Base64 or not UTF-8.
    static bool TokenPayloadText(std::string_view tokenString, std::string& text);
};

}  // namespace zq
