#pragma once
// Google sign-in on a desktop: the authorization-code flow with PKCE in the system browser
// (OAuthLoopbackFlow), yielding the ID token and its expiry. The endpoints and the client id are
// settings; with the embedded practice server they point at its development identity provider.
// Every callback runs on the main thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "account/OAuthLoopbackFlow.h"

namespace zq {

class GoogleSignInBridge {
public:
    struct GoogleResponse {
        std::string idToken;
        std::chrono::sys_seconds expirationTimeUtc{};
    };
    struct GoogleIdTokenPayload {
        std::int64_t exp = 0;
        std::int64_t nbf = 0;
        std::int64_t iat = 0;
        std::string iss;
        std::string aud;  // any JSON value, kept as its JSON text
        std::string jti;
        std::string typ;
        std::string sub;
        std::int64_t GetExpirationTimeSeconds() const { return exp; }
        static GoogleIdTokenPayload FromJson(const Json& json);
    };

    static constexpr const char* DEFAULT_AUTHORIZATION_URL = "https://accounts.google.com/o/oauth2/v2/auth";
    static constexpr const char* DEFAULT_TOKEN_URL = "https://oauth2.googleapis.com/token";
    static constexpr const char* SCOPE = "openid profile";

    GoogleSignInBridge(Scheduler& scheduler, HttpClient client, OAuthLoopbackFlow::Endpoints endpoints,
                       OAuthLoopbackFlow::OpenBrowser openBrowser);

    void InitGoogleSignIn();
    // A client id and both endpoints are configured.
    bool IsSupported() const;
    void SignIn(std::function<void(const GoogleResponse&)> onSuccess, std::function<void(const std::string&)> onError,
                std::function<void()> onCancel);
    // Cancels a sign-in still waiting for the browser.
    void SignOut();
    OAuthLoopbackFlow& Flow() { return flow_; }

private:
    OAuthLoopbackFlow flow_;
};

}  // namespace zq
