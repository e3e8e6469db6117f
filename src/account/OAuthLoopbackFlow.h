#pragma once
// One browser sign-in at a time: OAuth 2.0 authorization code with PKCE (S256) in the system
// browser and a redirect to a one-shot listener on 127.0.0.1 (RFC 8252). The `state` must come
// back unchanged; the listener closes after one callback, on cancel and on time-out. The code is
// then redeemed at the token endpoint with the verifier, and the token reply handed over.
#include <functional>
#include <memory>
#include <string>

#include "runtime/net/HttpClient.h"
#include "shell/Scheduler.h"

namespace zq {

class Json;

class OAuthLoopbackFlow {
public:
    struct Endpoints {
        std::string authorizationUrl;
        std::string tokenUrl;
        std::string clientId;
        std::string scope;
    };
    // Shows the address to the person (the system browser in the game, an HTTP client in tests).
    using OpenBrowser = std::function<bool(const std::string& url)>;
    using OnTokens = std::function<void(const Json& tokenReply)>;
    using OnError = std::function<void(const std::string& error)>;
    using OnCancel = std::function<void()>;

    static constexpr float DEFAULT_TIMEOUT_SEC = 300.0f;
    static constexpr const char* CALLBACK_PATH = "/callback";

    OAuthLoopbackFlow(Scheduler& scheduler, HttpClient client, Endpoints endpoints, OpenBrowser openBrowser,
                      float timeoutSec = DEFAULT_TIMEOUT_SEC);
    ~OAuthLoopbackFlow();
    OAuthLoopbackFlow(const OAuthLoopbackFlow&) = delete;
    OAuthLoopbackFlow& operator=(const OAuthLoopbackFlow&) = delete;

    // Both endpoints and the client id are set.
    bool IsConfigured() const;
    const Endpoints& GetEndpoints() const { return endpoints_; }
    // The page the browser shows after the redirect.
    void SetDonePage(std::string html) { donePage_ = std::move(html); }

    // Starts an attempt; one still running is cancelled first. Exactly one callback follows.
    void Start(OnTokens onTokens, OnError onError, OnCancel onCancel);
    // Ends the running attempt with onCancel; nothing when none runs.
    void Cancel();
    bool IsRunning() const { return attempt_ != nullptr; }

    // The value of `name` in a URL query (form-decoded), empty when absent.
    static std::string QueryValue(const std::string& target, const std::string& name);

private:
    struct Attempt;
    void Finish(const std::shared_ptr<Attempt>& attempt);
    void OnCallback(const std::shared_ptr<Attempt>& attempt, const std::string& target);

    Scheduler& scheduler_;
    HttpClient client_;
    Endpoints endpoints_;
    OpenBrowser openBrowser_;
    float timeoutSec_;
    std::string donePage_;
    std::shared_ptr<Attempt> attempt_;
};

}  // namespace zq
