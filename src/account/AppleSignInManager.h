#pragma once
// Apple sign-in is not available on this platform: the login screen hides its button and a
// sign-in started anyway calls nothing.
#include <chrono>
#include <functional>
#include <string>

namespace zq {

class AppleSignInManager {
public:
    struct AppleResponse {
        std::string tokenId;
        std::string authorizationCode;
        std::string username;
        std::chrono::sys_seconds expirationTimeUtc{};
    };

    void Init() {}
    bool IsSupported() const { return false; }
    void SignIn(std::function<void(const AppleResponse&)> /*onSuccess*/, std::function<void(const std::string&)> /*onError*/,
                std::function<void()> /*onCancel*/) {}
};

}  // namespace zq
