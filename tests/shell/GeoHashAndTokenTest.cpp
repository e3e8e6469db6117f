/*
 * Checks two helpers of Utils: packing an optional location into a 32-bit number, and reading the
 * payload of a three-part token. For tokens, Part builds the middle section, ParseIdTokenPayload
 * decodes it, and Payload::FromJson fills the caller's object. A wrong number of dots gives false,
 * while a broken middle part throws.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "runtime/Crypto.h"
#include "runtime/Json.h"
#include "shell/Utils.h"

namespace zq {
namespace {

// The high 16 bits carry longitude and the low 16 latitude: 0, 0 gives 0x80008001. Located cases
// come out odd, so 0 stays free for no location.
TEST(GeoHash, PacksLatitudeAndLongitude) {
    struct Case {
        std::optional<GeoLocation> at;
        std::int32_t hash;
    } cases[] = {
        {std::nullopt, 0},
        {GeoLocation{0.0f, 0.0f}, -2147450879},
        {GeoLocation{-90.0f, -180.0f}, 1},
        {GeoLocation{90.0f, 180.0f}, -1},
        {GeoLocation{52.52f, 13.405f}, -1987523919},
        {GeoLocation{40.7128f, -74.006f}, 1264564711},
        {GeoLocation{95.0f, 200.0f}, -1},  // beyond the range clamps
        {GeoLocation{-95.0f, -200.0f}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(Utils::ToGeoHash(c.at), c.hash);
}

struct Payload {
    std::int64_t exp = 0;
    std::string sub;
    // Missing fields take defaults, but JSON that is no object throws; the "[1]" case below relies
    // on this.
    static Payload FromJson(const Json& json) {
        if (!json.IsObject()) throw std::runtime_error("not an object");
        return {json.Get("exp").Int64Or(0), json.Get("sub").StringOr("")};
    }
};

std::string Part(const std::string& json) {
    return Crypto::Base64UrlEncode(std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
}

TEST(TokenPayload, DecodesTheMiddlePart) {
    Payload p;
    // Every padding case: the payload lengths differ by one character.
    for (const std::string sub : {"a", "ab", "abc", "abcd"}) {
        // The four payloads are 20 to 23 bytes long, covering each remainder modulo 3.
        ASSERT_TRUE(Utils::ParseIdTokenPayload("h." + Part(R"({"exp":17,"sub":")" + sub + "\"}") + ".s", p));
        EXPECT_EQ(p.exp, 17);
        EXPECT_EQ(p.sub, sub);
    }
    // URL-safe characters are read as their standard twins ("?>" encodes to "Pz4").
    ASSERT_TRUE(Utils::ParseIdTokenPayload("h." + Part(R"({"sub":"?>?"})") + ".s", p));
    EXPECT_EQ(p.sub, "?>?");
}

TEST(TokenPayload, RefusesWhatIsNotAToken) {
    // Starts filled, so the first refused token shows that old values are cleared.
    Payload p{5, "x"};
    for (const char* token : {"", "one.dot", "a.b.c.d", "nodots"}) {
        EXPECT_FALSE(Utils::ParseIdTokenPayload(token, p)) << token;
        EXPECT_EQ(p.exp, 0);  // cleared
    }
    // Three parts whose middle is not Base64 or not JSON: an error for the caller.
    EXPECT_THROW(Utils::ParseIdTokenPayload("h.!!!!.s", p), std::runtime_error);
    EXPECT_THROW(Utils::ParseIdTokenPayload("h." + Part("not json") + ".s", p), std::runtime_error);
    EXPECT_THROW(Utils::ParseIdTokenPayload("h." + Part("[1]") + ".s", p), std::runtime_error);
    EXPECT_THROW(Utils::ParseIdTokenPayload("h..s", p), std::runtime_error);
}

TEST(TokenPayload, RepairsBase64Padding) {
    EXPECT_EQ(Utils::RepairBase64("abcd"), "abcd");
    EXPECT_EQ(Utils::RepairBase64("abcde"), "abcde=");
    EXPECT_EQ(Utils::RepairBase64("abcdef"), "abcdef==");
    EXPECT_EQ(Utils::RepairBase64("abcdefg"), "abcdefg=");
    EXPECT_EQ(Utils::RepairBase64("abcdef="), "abcdef=");
}

}  // namespace
}  // namespace zq
