#pragma once
// Hashing and Base64 for game code, served by OpenSSL's libcrypto (kept out of this header).
#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

class Crypto {
public:
    using Sha256Digest = std::array<std::uint8_t, 32>;

    static Sha256Digest Sha256(std::span<const std::uint8_t> bytes);
    static Sha256Digest Sha256(std::string_view text);
    // Hashes the stream's remaining bytes; nullopt when reading fails before the end.
    static std::optional<Sha256Digest> Sha256(std::istream& stream);

    // Incremental hashing for data that arrives in pieces.
    class Sha256Hasher {
    public:
        Sha256Hasher();
        ~Sha256Hasher();
        Sha256Hasher(const Sha256Hasher&) = delete;
        Sha256Hasher& operator=(const Sha256Hasher&) = delete;
        void Update(std::span<const std::uint8_t> bytes);
        Sha256Digest Finish();

    private:
        struct Impl;
        std::unique_ptr<Impl> impl_;
    };

    // Bytes from the operating system's cryptographic generator; throws when it fails.
    static std::vector<std::uint8_t> RandomBytes(std::size_t count);

    // Standard alphabet with padding.
    static std::string Base64Encode(std::span<const std::uint8_t> bytes);
    // URL-safe alphabet without padding (RFC 4648 section 5).
    static std::string Base64UrlEncode(std::span<const std::uint8_t> bytes);
    // Accepts the standard and the URL-safe alphabet, with or without padding;
    // nullopt for any other character or an impossible length.
    static std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text);
};

}  // namespace zq
