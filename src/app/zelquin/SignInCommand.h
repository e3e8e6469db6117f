#pragma once
// `zelquin --sign-in google|facebook`: restores a stored sign-in or runs the browser sign-in,
// prints the signed-in user and returns the exit code. The refresh token stays in the secret
// store for the next start; no token is printed.
#include <functional>
#include <string>

#include "account/OAuthLoopbackFlow.h"

namespace zq {

class SignInCommand {
public:
    static constexpr double RESTORE_WAIT_SEC = 15.0;

    // 0 signed in, 1 not (cancelled, refused, gateway down), 128 + the signal when `stopSignal`
    // names one (checked every few milliseconds: Ctrl-C and SIGTERM end the attempt at once).
    static int Run(const std::string& provider, const std::string& gatewayUrl, OAuthLoopbackFlow::Endpoints google,
                   OAuthLoopbackFlow::Endpoints facebook, const std::function<int()>& stopSignal = {},
                   bool gatewayRevokesOnLogout = false);
};

}  // namespace zq
