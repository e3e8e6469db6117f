/*
 * Picks the addresses, client id and scope for the Google and Facebook browser sign-ins. Both
 * functions pass their own settings and public defaults to one helper, which applies the same
 * order of preference to each provider.
 */
#include "account/SignInEndpoints.h"

#include "account/FacebookAuthBridge.h"
#include "account/GoogleSignInBridge.h"

namespace zq {

namespace {
OAuthLoopbackFlow::Endpoints Make(const std::string& authUrl, const std::string& tokenUrl, const std::string& clientId,
                                  const std::string& publicAuth, const std::string& publicToken, const char* scope,
                                  const std::string& practiceGateway, const char* provider) {
    // Each value is chosen on its own, so a setting for the token address alone leaves the
    // authorization address to the practice or public choice.
    OAuthLoopbackFlow::Endpoints e;
    const bool practice = !practiceGateway.empty();
    // The path is appended as is: for "google" it is the gateway followed by /dev/oauth/google, so
    // the gateway must not end in a slash.
    const std::string dev = practiceGateway + "/dev/oauth/" + provider;
    e.authorizationUrl = !authUrl.empty() ? authUrl : practice ? dev + "/authorize" : publicAuth;
    e.tokenUrl = !tokenUrl.empty() ? tokenUrl : practice ? dev + "/token" : publicToken;
    // A client id has no public default. With a remote gateway and no setting it stays empty, and
    // OAuthLoopbackFlow::IsConfigured then returns false.
    e.clientId = !clientId.empty() ? clientId : practice ? SignInEndpoints::PRACTICE_CLIENT_ID : std::string();
    e.scope = scope;
    return e;
}
}  // namespace

OAuthLoopbackFlow::Endpoints SignInEndpoints::Google(const ClientSettings& s, const std::string& practiceGateway) {
    return Make(s.googleAuthUrl, s.googleTokenUrl, s.googleWebClientId, GoogleSignInBridge::DEFAULT_AUTHORIZATION_URL,
                GoogleSignInBridge::DEFAULT_TOKEN_URL, GoogleSignInBridge::SCOPE, practiceGateway, "google");
}

OAuthLoopbackFlow::Endpoints SignInEndpoints::Facebook(const ClientSettings& s, const std::string& practiceGateway) {
    return Make(s.facebookAuthUrl, s.facebookTokenUrl, s.facebookAppId, FacebookAuthBridge::DEFAULT_AUTHORIZATION_URL,
                FacebookAuthBridge::DEFAULT_TOKEN_URL, FacebookAuthBridge::SCOPE, practiceGateway, "facebook");
}

}  // namespace zq
