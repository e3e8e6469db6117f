/*
 * Signs a user in from the command line by running the game's account classes on a small frame
 * loop of its own, with no window. It first gives a stored sign-in time to come back, and only if
 * that does not happen starts the Google or Facebook flow in the browser. Both waits use the same
 * helper, which turns the loop until its condition holds, the gateway fails, a signal arrives or
 * time runs out. The helper does not tell which of these ended it, so the code after each wait
 * checks them in turn.
 */
#include "app/zelquin/SignInCommand.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "account/AppleSignInManager.h"
#include "account/FacebookAuthBridge.h"
#include "account/GatewayBridgeManager.h"
#include "account/GoogleSignInBridge.h"
#include "account/UserManager.h"
#include "runtime/Browser.h"
#include "runtime/FrameLoop.h"
#include "runtime/RealFrameClock.h"
#include "shell/AppIdentity.h"
#include "shell/Scheduler.h"
#include "shell/ZQPrefsStorage.h"

namespace zq {

namespace {
void PrintUser(const char* how, const UserManager& users) {
    std::printf("%s: %s\n  coins %lld, level %d (%d/%d), rounds %d, high score %d, kills %d, play time %d s\n", how,
                users.GetUserData().ToString().c_str(), static_cast<long long>(users.GetCoins()), users.GetLevel(),
                users.GetExpOnLevel(), users.GetExpToNext(), users.GetGamesPlayed(), users.GetHighScore(), users.GetKills(),
                users.GetTotalTimeSpentSec());
}
}  // namespace

int SignInCommand::Run(const std::string& provider, const std::string& gatewayUrl, OAuthLoopbackFlow::Endpoints google,
                       OAuthLoopbackFlow::Endpoints facebook, const std::function<int()>& stopSignal,
                       bool gatewayRevokesOnLogout) {
    RealFrameClock clock;
    FrameLoop loop(clock);
    Scheduler scheduler(loop);
    HttpClient::Options http;
    http.userAgent = AppIdentity::NAME;
    HttpClient client(http);
    // The text is flushed because the program now waits: in a buffer, the address would stay
    // unseen just when it is needed.
    auto open = [](const std::string& url) {
        std::printf("Sign in in your browser. If none opens, visit:\n  %s\n", url.c_str());
        std::fflush(stdout);
        Browser::Open(url);
        return true;  // the address is printed: a person can always open it
    };
    GatewayBridgeManager gateway(scheduler, client, gatewayUrl);
    GoogleSignInBridge googleBridge(scheduler, client, std::move(google), open);
    FacebookAuthBridge facebookBridge(scheduler, client, std::move(facebook), open);
    AppleSignInManager apple;
    // Set by the hook and not cleared again. It ends a wait early, and the code after the wait
    // turns it into an error.
    bool gatewayDown = false;
    UserManager::Hooks hooks;
    hooks.showGatewayError = [&] { gatewayDown = true; };
    hooks.gatewayRevokesOnLogout = gatewayRevokesOnLogout;
    UserManager users(gateway, googleBridge, facebookBridge, apple, hooks);

    // An empty `stopSignal` counts as no signal.
    auto signal = [&] { return stopSignal ? stopSignal() : 0; };
    // The account classes work through the scheduler, so nothing moves on unless frames are run
    // here. The condition is tested before the first frame, and a wait that is already over costs
    // nothing. The steady clock keeps a change of the system time from stretching or cutting the
    // wait.
    auto runUntil = [&](const auto& done, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && !gatewayDown && !signal() && std::chrono::steady_clock::now() < end) {
            loop.RunFrame();
            // Keeps the loop from using a whole processor core while it waits for the network or a
            // person.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    // A stored sign-in is restored first.
    // Ctrl-C or SIGTERM: the attempt is cancelled (its listener closed) and the run ends now.
    auto stopped = [&]() -> int {
        // Read once, so the message and the exit code speak of the same signal. SIGINT (2) gives
        // 130 and SIGTERM (15) gives 143, as shells report them.
        const int s = signal();
        if (s == 0) return 0;
        googleBridge.Flow().Cancel();
        facebookBridge.Flow().Cancel();
        std::fprintf(stderr, "zelquin: sign-in cancelled by %s\n", s == SIGINT ? "SIGINT" : s == SIGTERM ? "SIGTERM" : "a signal");
        return 128 + s;
    };
    // With no refresh token stored this returns at once. It also ends if the token is removed
    // during the wait, as there is nothing left to restore.
    runUntil([&] { return users.IsSignedIn() || ZQPrefsStorage::REFRESH_TOKEN.Get().empty(); }, RESTORE_WAIT_SEC);
    if (const int code = stopped()) return code;
    if (users.IsSignedIn()) {
        PrintUser("still signed in", users);
        return 0;
    }
    // A restore that just takes too long is not an error: with the gateway flag unset, the run
    // goes on to the browser sign-in.
    if (gatewayDown) {
        std::fprintf(stderr, "zelquin: the gateway does not answer\n");
        return 1;
    }
    bool done = false;
    // Anything but "google" takes the Facebook branch, so the caller has to pass one of the two
    // names.
    if (provider == "google") {
        // Checked before the login starts, so a missing option is named at once and not waited
        // for.
        if (!googleBridge.IsSupported()) {
            std::fprintf(stderr, "zelquin: Google sign-in needs --google-web-client-id\n");
            return 1;
        }
        users.LoginGoogle([&] { done = true; });
    } else {
        if (!facebookBridge.Flow().IsConfigured()) {
            std::fprintf(stderr, "zelquin: Facebook sign-in needs --facebook-app-id\n");
            return 1;
        }
        users.LoginFacebook([&] { done = true; });
    }
    // The browser flow ends itself after its own time-out.
    runUntil([&] { return done && (users.IsSignedIn() || !gatewayDown); }, OAuthLoopbackFlow::DEFAULT_TIMEOUT_SEC + 30);
    if (const int code = stopped()) return code;
    // Looked at before the plain "not signed in" case, so a failure at the gateway is not reported
    // as the user's cancelling.
    if (gatewayDown) {
        std::fprintf(stderr, "zelquin: the gateway refused the sign-in\n");
        return 1;
    }
    if (!users.IsSignedIn()) {
        std::fprintf(stderr, "zelquin: not signed in (cancelled, denied or timed out)\n");
        return 1;
    }
    PrintUser("signed in", users);
    return 0;
}

}  // namespace zq
