/*
 * Checks SHA-256 and Base64 against fixed expected values. Hashes are compared as hex text, and
 * the stream overload is compared with the in-memory one; Base64 is run in both directions, then
 * with unpadded, URL-style and malformed input.
 */
#include "runtime/Crypto.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zq {
namespace {

std::string Hex(const Crypto::Sha256Digest& d) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // The high half of the byte comes first, so 0xe3 is appended as "e3".
    for (auto b : d) out += {digits[b >> 4], digits[b & 15]};
    return out;
}

TEST(Crypto, Sha256KnownVectorsWholeAndStreamed) {
    EXPECT_EQ(Hex(Crypto::Sha256(std::string_view(""))),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Hex(Crypto::Sha256(std::string_view("abc"))),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    std::string big(200000, 'a');  // several stream buffers
    std::istringstream in(big);
    auto streamed = Crypto::Sha256(in);
    ASSERT_TRUE(streamed);
    EXPECT_EQ(*streamed, Crypto::Sha256(std::string_view(big)));
}

TEST(Crypto, Base64RoundTripAndAlphabets) {
    struct Case {
        std::string text, encoded;
    };
    // The bytes fb ff split into the six-bit values 62, 63 and 60, which covers both '+' and '/'.
    for (const Case& c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"},
                          Case{"\xfb\xff", "+/8="}}) {
        const std::vector<std::uint8_t> bytes(c.text.begin(), c.text.end());
        EXPECT_EQ(Crypto::Base64Encode(bytes), c.encoded);
        EXPECT_EQ(Crypto::Base64Decode(c.encoded), bytes) << c.encoded;
    }
    // URL-safe alphabet without padding, as in token payloads.
    EXPECT_EQ(Crypto::Base64Decode("-_8"), (std::vector<std::uint8_t>{0xfb, 0xff}));
    EXPECT_EQ(Crypto::Base64Decode("Zg"), (std::vector<std::uint8_t>{'f'}));
    // A single character carries six bits, too few for a byte; the others have wrong padding or a
    // foreign character.
    for (const char* bad : {"Z", "Zg=", "Zm9v!", "Z=g=", "Zg==="}) EXPECT_FALSE(Crypto::Base64Decode(bad)) << bad;
}

}  // namespace
}  // namespace zq
