/*
 * Issues and checks HS256 tokens under one key, which the constructor picks. Sign encodes header
 * and payload and appends a MAC over that text; Verify recomputes the MAC over the received text
 * before it decodes or parses the payload. Tag digests with the same key, so a new key changes the
 * tags as well as ending all earlier tokens. Sign does not add `exp`, which Verify demands, so the
 * caller's payload must carry it.
 */
#include "server/TokenSigner.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zq::server {

namespace {
constexpr std::size_t KEY_BYTES = 32;
constexpr const char* KEY_FILE = "gateway.key";
// Verify compares the decoded header with this exact text, so changing even its spacing or key
// order rejects tokens already issued. It also means a token cannot choose another algorithm.
const char* HEADER = R"({"alg":"HS256","typ":"JWT"})";

std::vector<unsigned char> RandomBytes(std::size_t n) {
    std::vector<unsigned char> bytes(n);
    if (RAND_bytes(bytes.data(), static_cast<int>(n)) != 1) throw std::runtime_error("random generator failed");
    return bytes;
}

std::vector<unsigned char> LoadOrCreateKey(const std::filesystem::path& dir) {
    const auto path = dir / KEY_FILE;
    if (std::filesystem::exists(path)) {
        std::ifstream in(path, std::ios::binary);
        std::vector<unsigned char> key((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.eof() && in.fail()) throw std::runtime_error("cannot read " + path.string());
        if (key.size() < KEY_BYTES) throw std::runtime_error(path.string() + " is too short to be a key");
        return key;
    }
    auto key = RandomBytes(KEY_BYTES);
    // The key is written under a temporary name, synced and then renamed, so a failed write does
    // not leave a short gateway.key behind, which the next start would refuse.
    const auto tmp = dir / (std::string(KEY_FILE) + ".tmp");
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + tmp.string());
    const bool ok = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot write " + path.string());
    return key;
}
}  // namespace

TokenSigner::TokenSigner(const std::filesystem::path& dataDir, const std::string& keyText) {
    if (!keyText.empty()) {
        if (keyText.size() < KEY_BYTES) throw std::runtime_error("the token key must have at least 32 characters");
        key_.assign(keyText.begin(), keyText.end());
    } else if (!dataDir.empty()) {
        key_ = LoadOrCreateKey(dataDir);
    } else {
        key_ = RandomBytes(KEY_BYTES);
    }
}

std::string TokenSigner::Base64Url(const std::string& bytes) {
    // Four characters for every three bytes begun, plus the NUL that EVP_EncodeBlock appends: a
    // 32-byte MAC needs 4 * 11 + 1 = 45, and is 43 characters long once the NUL and one '=' are
    // gone.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    while (!out.empty() && out.back() == '=') out.pop_back();
    for (char& c : out) {
        if (c == '+') c = '-';
        else if (c == '/') c = '_';
    }
    return out;
}

std::optional<std::string> TokenSigner::FromBase64Url(const std::string& text) {
    std::string s = text;
    for (char& c : s) {
        if (c == '-') c = '+';
        else if (c == '_') c = '/';
        else if (c == '+' || c == '/' || c == '=') return std::nullopt;
    }
    // One leftover character carries six bits, too few for a byte, so no encoding has this length.
    // Other lengths are padded because OpenSSL decodes whole groups of four.
    if (s.size() % 4 == 1) return std::nullopt;
    while (s.size() % 4 != 0) s.push_back('=');
    std::string out(3 * s.size() / 4 + 1, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(s.data()),
                                  static_cast<int>(s.size()));
    if (n < 0) return std::nullopt;
    std::size_t len = static_cast<std::size_t>(n);
    // EVP_DecodeBlock counts padding as zero bytes.
    for (std::size_t i = s.size(); i > 0 && s[i - 1] == '=' && len > 0; --i) --len;
    out.resize(len);
    // Encoding again catches stray low bits: "QQ" and "QR" both decode to "A", but only "QQ" comes
    // back unchanged.
    if (Base64Url(out) != text) return std::nullopt;
    return out;
}

std::string TokenSigner::Tag(const std::string& text) const { return Base64Url(Mac(text)); }

std::string TokenSigner::RandomId(std::size_t bytes) {
    auto raw = RandomBytes(bytes);
    return Base64Url(std::string(raw.begin(), raw.end()));
}

std::string TokenSigner::Mac(const std::string& data) const {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()), reinterpret_cast<const unsigned char*>(data.data()),
         data.size(), mac, &len);
    return std::string(reinterpret_cast<char*>(mac), len);
}

std::string TokenSigner::Sign(const nlohmann::json& payload) const {
    const std::string signingInput = Base64Url(HEADER) + "." + Base64Url(payload.dump());
    return signingInput + "." + Base64Url(Mac(signingInput));
}

std::optional<nlohmann::json> TokenSigner::Verify(const std::string& token, std::int64_t nowSec) const {
    if (token.empty() || token.size() > MAX_TOKEN_BYTES) return std::nullopt;
    const auto first = token.find('.');
    const auto last = token.rfind('.');
    // Exactly two dots are required: with one, first equals last; with three, the search after the
    // first stops before last.
    if (first == std::string::npos || first == last || token.find('.', first + 1) != last) return std::nullopt;
    const std::string signingInput = token.substr(0, last);
    const auto signature = FromBase64Url(token.substr(last + 1));
    const std::string expected = Mac(signingInput);
    // The sizes must agree first, because CRYPTO_memcmp reads expected.size() bytes from both
    // sides. Its running time does not depend on where they differ.
    if (!signature || signature->size() != expected.size() ||
        CRYPTO_memcmp(signature->data(), expected.data(), expected.size()) != 0)
        return std::nullopt;
    const auto header = FromBase64Url(token.substr(0, first));
    const auto body = FromBase64Url(token.substr(first + 1, last - first - 1));
    if (!header || !body || *header != HEADER) return std::nullopt;
    // With exceptions turned off, a parse failure gives a discarded value, which the is_object
    // test below refuses.
    nlohmann::json payload = nlohmann::json::parse(*body, nullptr, false);
    if (!payload.is_object() || !payload.contains("exp") || !payload["exp"].is_number_integer()) return std::nullopt;
    // A token with `exp` 1000 passes at 999 and is refused at 1000.
    if (payload["exp"].get<std::int64_t>() <= nowSec) return std::nullopt;
    return payload;
}

}  // namespace zq::server
