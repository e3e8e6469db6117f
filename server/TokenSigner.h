#pragma once
// The practice gateway's own tokens: three dot-separated Base64URL parts (header, JSON payload,
// HMAC-SHA-256 of the first two). The key is 32 random bytes kept in the data directory
// ("gateway.key", mode 0600), or given by a setting, or (without a data directory) held in memory.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zq::server {

class TokenSigner {
public:
    // `keyText`: a key from a setting (at least 32 characters); empty: the file in `dataDir`,
    // created on first start; both empty: a random key for this run. Throws on a short key or
    // an unreadable key file.
    TokenSigner(const std::filesystem::path& dataDir, const std::string& keyText);

    std::string Sign(const nlohmann::json& payload) const;
    // The payload of a well-formed token with a valid signature whose `exp` lies after `nowSec`;
    // nothing otherwise.
    std::optional<nlohmann::json> Verify(const std::string& token, std::int64_t nowSec) const;

    // A keyed digest of `text` in Base64URL: the same text gives the same tag under one key.
    std::string Tag(const std::string& text) const;

    static std::string Base64Url(const std::string& bytes);
    // Only the canonical spelling (no padding, unused low bits zero) decodes, so that one
    // token has one text.
    static std::optional<std::string> FromBase64Url(const std::string& text);
    static std::string RandomId(std::size_t bytes = 16);

    static constexpr std::size_t MAX_TOKEN_BYTES = 4096;

private:
    std::string Mac(const std::string& data) const;
    std::vector<unsigned char> key_;
};

}  // namespace zq::server
