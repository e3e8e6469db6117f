// Arbitrary text as a token: the decoder either returns false, throws a clean exception, or
// fills the payload; nothing else is acceptable.
#include <cstddef>
#include <cstdint>
#include <string>

#include "account/GoogleSignInBridge.h"
#include "account/UserManager.h"
#include "runtime/Crypto.h"
#include "shell/Utils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string token(reinterpret_cast<const char*>(data), size);
    try {
        zq::UserManager::ZelquinTokenPayload p;
        zq::Utils::ParseIdTokenPayload(token, p);
    } catch (const std::exception&) {}
    try {
        zq::GoogleSignInBridge::GoogleIdTokenPayload p;
        zq::Utils::ParseIdTokenPayload(token, p);
    } catch (const std::exception&) {}
    // The middle part as JSON straight away, so the fuzzer reaches the binding quickly.
    try {
        zq::UserManager::ZelquinTokenPayload p;
        const std::string asToken = "h." + zq::Crypto::Base64UrlEncode(std::span(data, size)) + ".s";
        zq::Utils::ParseIdTokenPayload(asToken, p);
    } catch (const std::exception&) {}
    return 0;
}
