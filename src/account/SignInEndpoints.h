#pragma once
// Where each provider's browser sign-in goes: the settings when given; else, with the embedded
// practice server, its development identity provider; else the provider's public endpoints.
#include <string>

#include "account/OAuthLoopbackFlow.h"
#include "shell/ClientSettings.h"

namespace zq {

class SignInEndpoints {
public:
    // The client id of the practice server's development provider.
    static constexpr const char* PRACTICE_CLIENT_ID = "zelquin-practice";

    // `practiceGateway`: the embedded practice gateway's base URL, empty for a remote gateway.
    static OAuthLoopbackFlow::Endpoints Google(const ClientSettings& settings, const std::string& practiceGateway);
    static OAuthLoopbackFlow::Endpoints Facebook(const ClientSettings& settings, const std::string& practiceGateway);
};

}  // namespace zq
