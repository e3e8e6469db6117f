/*
 * Converts between text, bytes, colours and packed numbers, and makes random choices. The only
 * changing state is the generator behind RANDOM(), from which both Rand overloads and, through
 * them, RandomHexString draw. Name lookups scan the two tables in the header in either direction,
 * so a table row is all that ties a name to its value. Lookups and colour parsing report unusable
 * input through their return value, while a failed stream read, a negative range and a payload
 * that is not Base64 throw.
 */
#include "shell/Utils.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <limits>
#include <regex>

#include "runtime/Crypto.h"
#include "shell/Logger.h"

namespace zq {

// Built on the first call and then shared, so seeding happens once and each draw moves the
// sequence on for the other callers too. The seed mixes the clock with a random_device value and
// is narrowed to the engine's seed type.
std::mt19937& Utils::RANDOM() {
    static std::mt19937 generator(static_cast<std::mt19937::result_type>(
        std::chrono::system_clock::now().time_since_epoch().count() ^ std::random_device{}()));
    return generator;
}

std::string Utils::Sha256(std::string_view text) {
    const auto digest = Crypto::Sha256(text);
    return ByteArrayToHexString(digest);
}

std::string Utils::Sha256(std::istream& stream) {
    const auto digest = Crypto::Sha256(stream);
    // Crypto reports a failed read as an empty result; turning it into an exception means callers
    // need not test the returned string.
    if (!digest) throw std::runtime_error("reading the stream to hash failed");
    return ByteArrayToHexString(*digest);
}

std::string Utils::ByteArrayToHexString(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        // High half first: 0x3D gives "3" and then "d".
        out.push_back(HEX_CHARS_STRING[b >> 4]);
        out.push_back(HEX_CHARS_STRING[b & 0xF]);
    }
    return out;
}

std::string Utils::SpaceSeparatedThousands(std::int64_t n) {
    // Through the unsigned magnitude so that the most negative value formats too.
    std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    std::string digits = std::to_string(magnitude);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (n < 0) out.push_back('-');
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Tests how many digits are still to come, which aligns the groups from the right: in
        // 1234567 a space goes in at i = 1 (6 left) and i = 4 (3 left). The i > 0 test keeps
        // 123456 from starting with a space.
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(' ');
        out.push_back(digits[i]);
    }
    return out;
}

int Utils::Rand(int range) {
    if (range < 0) throw std::invalid_argument("Rand range must not be negative");
    // Ranges 0 and 1 have a single answer and do not advance the generator. The early return also
    // keeps the distribution's bounds valid, since range 0 would ask for 0 .. -1.
    if (range <= 1) return 0;
    return std::uniform_int_distribution<int>(0, range - 1)(RANDOM());
}

int Utils::Rand() {
    return std::uniform_int_distribution<int>(std::numeric_limits<int>::min(), std::numeric_limits<int>::max() - 1)(RANDOM());
}

// The length counts digits, not bytes, so it may be odd. Zero or a negative length gives an empty
// string.
std::string Utils::RandomHexString(int length) {
    std::string out;
    if (length <= 0) return out;
    out.reserve(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) out.push_back(HEX_CHARS_STRING[static_cast<std::size_t>(Rand(16))]);
    return out;
}

std::optional<GameMode> Utils::GameModeByName(std::string_view name) {
    for (const auto& [text, mode] : STRING_TO_GAME_MODE_RESOLVER)
        if (text == name) return mode;
    return std::nullopt;
}

// Compares numeric values row by row instead of casting, so an id without a row yields nullopt and
// not an unnamed GameMode.
std::optional<GameMode> Utils::GameModeById(std::int8_t id) {
    for (const auto& [text, mode] : STRING_TO_GAME_MODE_RESOLVER)
        if (static_cast<std::int8_t>(mode) == id) return mode;
    return std::nullopt;
}

// The view points at a string literal in the table, so it stays valid for the whole run. A mode
// without a row gives an empty view, where NameOfPropertyType gives nullopt.
std::string_view Utils::NameOfGameMode(GameMode mode) {
    for (const auto& [text, m] : STRING_TO_GAME_MODE_RESOLVER)
        if (m == mode) return text;
    return {};
}

std::optional<std::string_view> Utils::NameOfPropertyType(PropertyType type) {
    for (const auto& [t, text] : PROPERTY_TYPE_TO_STRING_RESOLVER)
        if (t == type) return text;
    return std::nullopt;
}

std::optional<PropertyType> Utils::PropertyTypeByName(std::string_view name) {
    for (const auto& [t, text] : PROPERTY_TYPE_TO_STRING_RESOLVER)
        if (text == name) return t;
    return std::nullopt;
}

namespace {
// Gives 0..15, or -1 for a character that is not a hex digit; ParseHexColor tests for the negative
// value.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

Color Utils::ParseHexColor(std::string_view hex, Color fallback) {
    const std::size_t n = hex.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return fallback;
    // Starting from 255 leaves alpha opaque for the forms that carry only three components.
    std::array<int, 4> c{255, 255, 255, 255};
    const bool shortForm = n <= 4;
    const std::size_t components = shortForm ? n : n / 2;
    for (std::size_t i = 0; i < components; ++i) {
        if (shortForm) {
            const int v = HexValue(hex[i]);
            if (v < 0) return fallback;
            // Multiplying by 17 repeats the digit: 8 becomes 136 (0x88) and F becomes 255, so
            // "F80" equals "FF8800".
            c[i] = v * 17;
        } else {
            const int hi = HexValue(hex[2 * i]);
            const int lo = HexValue(hex[2 * i + 1]);
            if (hi < 0 || lo < 0) return fallback;
            c[i] = hi * 16 + lo;
        }
    }
    return Color::FromColor32({static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                               static_cast<std::uint8_t>(c[2]), static_cast<std::uint8_t>(c[3])});
}

Color Utils::ColorFromHSVA(float h, float s, float v, float a) {
    // Without saturation the hue has no effect, so the result is a grey of brightness v.
    if (s <= 0.0f) return {v, v, v, a};
    float h6 = (h - std::floor(h)) * 6.0f;  // a full turn is red again
    // A tiny negative h such as -1e-9 rounds to a full 1.0 in the line above. Left at 6, it would
    // reach the default branch with f = 0 and come out magenta instead of red.
    if (h6 >= 6.0f) h6 = 0.0f;
    const int sector = static_cast<int>(h6);
    // f is the position inside the sector: q falls and t rises with it, while p is the lowest
    // component. For h = 0.5 and s = v = 1, h6 is 3, f is 0, p is 0 and q is 1, so sector 3 gives
    // {0, 1, 1}, cyan.
    const float f = h6 - static_cast<float>(sector);
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    switch (sector) {
        case 0: return {v, t, p, a};
        case 1: return {q, v, p, a};
        case 2: return {p, v, t, a};
        case 3: return {p, q, v, a};
        case 4: return {t, p, v, a};
        default: return {v, p, q, a};
    }
}

// Restates lightness as HSV value and saturation and passes the hue on unchanged. With s = 1, l =
// 0.5 gives v = 1 and sv = 1, the pure hue; l = 1 gives v = 1 and sv = 0, white for any hue.
Color Utils::ColorFromHSLA(float h, float s, float l, float a) {
    const float v = l + s * std::min(l, 1.0f - l);
    // Black (v = 0) has no saturation; the plain formula would divide by zero.
    const float sv = v > 0.0f ? 2.0f - 2.0f * l / v : 0.0f;
    return ColorFromHSVA(h, sv, v, a);
}

std::string Utils::ConvertI18nStringToLinkMarkup(const std::string& text) {
    // The text part stops at the first "<", so an anchor with another tag inside does not match
    // and is copied through unchanged.
    static const std::regex ANCHOR(R"((<a[^>]*>)([^<]*)</a>)");
    static const std::regex ATTRIBUTE(R"REGEX((\S+)\s*=\s*("(.[^"]*)"|'([^']*)'))REGEX");
    try {
        std::string out;
        // Marks the end of the input already handled; the stretch from here to the next anchor is
        // copied as it stands.
        auto last = text.cbegin();
        for (std::sregex_iterator it(text.begin(), text.end(), ANCHOR), end; it != end; ++it) {
            const std::smatch& anchor = *it;
            out.append(last, anchor[0].first);
            // Must be a named copy: the attribute iterator keeps iterators into this string while
            // it runs.
            const std::string tag = anchor[1].str();
            std::string address;
            for (std::sregex_iterator at(tag.begin(), tag.end(), ATTRIBUTE); at != end; ++at) {
                if ((*at)[1].str() != "href") continue;
                // Group 3 holds a double-quoted value, group 4 a single-quoted one.
                address = (*at)[3].matched ? (*at)[3].str() : (*at)[4].str();
                break;
            }
            out += "<u><link=\"" + address + "\">" + anchor[2].str() + "</link></u>";
            last = anchor[0].second;
        }
        out.append(last, text.cend());
        return out;
    } catch (const std::exception& e) {
        Logger::GetLogger("Utils").Error("Error while parsing i18n string", e);
        return text;
    }
}

std::u16string Utils::ToUtf16(std::string_view s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte tells how many continuation bytes follow; the mask in the next line then
        // keeps only its payload bits (5, 4 or 3 of them).
        const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        std::uint32_t cp = extra ? (c & (0x3Fu >> extra)) : c;
        ++i;
        if (c >= 0x80 && (extra == 0 || c >= 0xF8)) continue;  // a stray continuation or bad lead byte
        bool broken = false;
        for (int k = 0; k < extra; ++k, ++i) {
            // On a mismatch i stays on the offending byte, which is then read again as a possible
            // lead: C3 41 drops C3 but keeps "A".
            if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
                broken = true;
                break;
            }
            cp = cp << 6 | (static_cast<unsigned char>(s[i]) & 0x3Fu);
        }
        if (broken || cp > 0x10FFFF) continue;
        // Code points beyond 16 bits need a surrogate pair: U+1F600 leaves 0xF600, whose upper
        // part gives D83D and lower ten bits DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

}  // namespace zq

namespace zq {

std::string Utils::RepairBase64(std::string_view text) {
    std::string out(text);
    if (out.size() % 4 == 0) return out;
    const std::size_t before = out.size();
    while (!out.empty() && out.back() == '=') out.pop_back();
    // For unpadded text, 6 characters get "==" and 7 get "=", reaching 8 in both cases.
    out += (before % 4) % 2 == 1 ? "=" : "==";
    return out;
}

bool Utils::TokenPayloadText(std::string_view tokenString, std::string& text) {
    // Exactly two dots guarantee that both searches below succeed. On false `text` is left
    // untouched, and ParseIdTokenPayload clears its payload.
    if (tokenString.empty() || std::count(tokenString.begin(), tokenString.end(), '.') != 2) return false;
    const std::size_t first = tokenString.find('.');
    const std::size_t second = tokenString.find('.', first + 1);
    std::string part(tokenString.substr(first + 1, second - first - 1));
    for (char& c : part) {
        // Base64URL writes "_" and "-" where the standard alphabet has "/" and "+".
        if (c == '_') c = '/';
        else if (c == '-') c = '+';
    }
    auto bytes = Crypto::Base64Decode(RepairBase64(part));
    if (!bytes) throw std::runtime_error("token payload is not Base64");
    text.assign(bytes->begin(), bytes->end());
    return true;
}

std::int32_t Utils::ToGeoHash(const std::optional<GeoLocation>& location) {
    if (!location) return 0;
    // 32-bit float arithmetic in the written order, so every client packs the same bits.
    const float latScaled = (location->latitude + 90.0f) / 180.0f * 32768.0f;
    const float lonScaled = (location->longitude + 180.0f) / 360.0f * 65536.0f;
    // Clamps before converting, because casting a float outside the integer's range is undefined.
    // Latitude 90 scales to 32768 and is held at 32767, so it cannot spill into the longitude
    // bits.
    auto index = [](float scaled, std::int64_t max) {
        if (!(scaled > 0.0f)) return std::int64_t{0};  // NaN too
        if (scaled >= static_cast<float>(max)) return max;
        return std::min<std::int64_t>(max, static_cast<std::int64_t>(std::trunc(scaled)));
    };
    const std::uint32_t latIndex = static_cast<std::uint32_t>(index(latScaled, 32767));
    const std::uint32_t lonIndex = static_cast<std::uint32_t>(index(lonScaled, 65535));
    // Bit 0 keeps a real location from ever packing to 0. Latitude 0, longitude 0 gives indices
    // 16384 and 32768, hence the bits 0x80008001, which is negative as a signed number.
    return static_cast<std::int32_t>(1u | (latIndex << 1) | (lonIndex << 16));
}

std::string Utils::Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t cp = text[i];
        // Joins a high surrogate with the low one after it and consumes both: D83D DE00 becomes
        // U+1F600. A surrogate without its partner falls to the next branch.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

// Picks the shortest form; the lead byte announces the length and each later byte carries six
// bits, so U+20AC becomes E2 82 AC. Expects cp to be at most 0x10FFFF and not a surrogate, which
// Utf16ToUtf8 ensures.
void Utils::AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace zq
