/*
 * Wraps OpenSSL's EVP calls for SHA-256 and Base64, and its generator for random bytes. Hashes of
 * memory use the one-shot EVP_Digest, while streams go through Sha256Hasher, which keeps a context
 * between Update calls. The URL-safe encoder rewrites the standard encoder's output, and the
 * decoder maps both alphabets to the padded standard one before OpenSSL sees the text.
 */
#include "runtime/Crypto.h"

#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace zq {

struct Crypto::Sha256Hasher::Impl {
    EVP_MD_CTX* ctx = nullptr;
    // Also runs when the hasher's constructor throws, because impl_ is already built by then;
    // EVP_MD_CTX_free accepts null.
    ~Impl() { EVP_MD_CTX_free(ctx); }
};

Crypto::Sha256Hasher::Sha256Hasher() : impl_(std::make_unique<Impl>()) {
    impl_->ctx = EVP_MD_CTX_new();
    if (!impl_->ctx || EVP_DigestInit_ex(impl_->ctx, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

Crypto::Sha256Hasher::~Sha256Hasher() = default;

void Crypto::Sha256Hasher::Update(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty()) EVP_DigestUpdate(impl_->ctx, bytes.data(), bytes.size());
}

Crypto::Sha256Digest Crypto::Sha256Hasher::Finish() {
    Sha256Digest digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(impl_->ctx, digest.data(), &length);
    EVP_DigestInit_ex(impl_->ctx, EVP_sha256(), nullptr);  // ready for reuse
    return digest;
}

Crypto::Sha256Digest Crypto::Sha256(std::span<const std::uint8_t> bytes) {
    Sha256Digest digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

Crypto::Sha256Digest Crypto::Sha256(std::string_view text) {
    return Sha256(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::optional<Crypto::Sha256Digest> Crypto::Sha256(std::istream& stream) {
    Sha256Hasher hasher;
    std::array<char, 64 * 1024> buffer;
    while (stream) {
        stream.read(buffer.data(), buffer.size());
        const auto got = stream.gcount();
        // A short last read sets the fail bit as well as end-of-file, so gcount decides what is
        // hashed, and only bad() below counts as a read error.
        if (got > 0) hasher.Update(std::span(reinterpret_cast<const std::uint8_t*>(buffer.data()), static_cast<std::size_t>(got)));
    }
    if (stream.bad()) return std::nullopt;
    return hasher.Finish();
}

std::string Crypto::Base64Encode(std::span<const std::uint8_t> bytes) {
    // Four characters for each started group of three bytes: 5 bytes give 8. EVP_EncodeBlock also
    // writes a closing zero, which falls on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::optional<std::vector<std::uint8_t>> Crypto::Base64Decode(std::string_view text) {
    // Normalise to the padded standard alphabet, which is what EVP_DecodeBlock reads.
    std::string norm;
    norm.reserve(text.size() + 3);
    for (char c : text) {
        if (c == '-') norm.push_back('+');
        else if (c == '_') norm.push_back('/');
        else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=')
            norm.push_back(c);
        else
            return std::nullopt;
    }
    std::size_t padding = 0;
    while (!norm.empty() && norm.back() == '=') {
        norm.pop_back();
        ++padding;
    }
    // One leftover character holds only 6 bits, too few for a byte, and '=' is allowed only at the
    // end.
    if (padding > 2 || norm.find('=') != std::string::npos || norm.size() % 4 == 1) return std::nullopt;
    const std::size_t missing = (4 - norm.size() % 4) % 4;
    // Padding may be absent, but if present it must be complete: "YQ" and "YQ==" pass, "YQ=" does
    // not.
    if (padding != 0 && padding != missing) return std::nullopt;
    norm.append(missing, '=');
    std::vector<std::uint8_t> out(norm.size() / 4 * 3);
    if (norm.empty()) return out;
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(norm.data()), static_cast<int>(norm.size()));
    if (n < 0) return std::nullopt;
    // For "YQ==" n is 3 and missing is 2, which leaves the single byte 'a'.
    out.resize(static_cast<std::size_t>(n) - missing);  // EVP_DecodeBlock counts padding as zero bytes
    return out;
}

std::vector<std::uint8_t> Crypto::RandomBytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    // A count of zero gives an empty vector without asking the generator.
    if (count > 0 && RAND_bytes(bytes.data(), static_cast<int>(count)) != 1)
        throw std::runtime_error("the random generator failed");
    return bytes;
}

// The single byte 0xff encodes as "/w==" and comes out as "_w".
std::string Crypto::Base64UrlEncode(std::span<const std::uint8_t> bytes) {
    std::string text = Base64Encode(bytes);
    while (!text.empty() && text.back() == '=') text.pop_back();
    for (char& c : text) {
        if (c == '+') c = '-';
        else if (c == '/') c = '_';
    }
    return text;
}

}  // namespace zq
