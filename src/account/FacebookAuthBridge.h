#pragma once
// Facebook sign-in on a desktop: the authorization-code flow with PKCE in the system browser
// (OAuthLoopbackFlow), yielding the access token and its expiry. A token still valid from an
// earlier sign-in in this run is handed back at once. Endpoints and the app id are settings.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "account/OAuthLoopbackFlow.h"

namespace zq {

class FacebookAuthBridge {
public:
    struct FacebookResponse {
        std::string accessToken;
        std::chrono::sys_seconds expirationTimeUtc{};
    };

    static constexpr const char* DEFAULT_AUTHORIZATION_URL = "https://www.facebook.com/v19.0/dialog/oauth";
    static constexpr const char* DEFAULT_TOKEN_URL = "https://graph.facebook.com/v19.0/oauth/access_token";
    static constexpr const char* SCOPE = "public_profile";

    FacebookAuthBridge(Scheduler& scheduler, HttpClient client, OAuthLoopbackFlow::Endpoints endpoints,
                       OAuthLoopbackFlow::OpenBrowser openBrowser);

    void InitFacebook();
    bool IsSupported() const;
    void SignIn(std::function<void(const FacebookResponse&)> onSuccess, std::function<void(const std::string&)> onError,
                std::function<void()> onCancel);
    // Forgets the cached token and cancels a pending sign-in.
    void SignOut();
    OAuthLoopbackFlow& Flow() { return flow_; }

private:
    OAuthLoopbackFlow flow_;
    bool initialized_ = false;
    std::optional<FacebookResponse> current_;  // memory only
};

}  // namespace zq
