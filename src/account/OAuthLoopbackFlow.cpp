/*
 * Drives a browser sign-in from the authorization address to the token reply, with at most one
 * Attempt current in attempt_. Start opens a local listener, posts a poller and shows the address;
 * the poller hands the answer with the right state to OnCallback, which posts the token request.
 * Cancel, time-out, refusal and the token reply all go through Finish, which releases attempt_
 * before the caller's callback runs, so that callback finds IsRunning() false. The scheduled
 * lambdas hold the Attempt weakly and treat a vanished one as cancelled.
 */
#include "account/OAuthLoopbackFlow.h"

#include "runtime/Crypto.h"
#include "runtime/Json.h"
#include "runtime/net/LoopbackListener.h"
#include "shell/HttpUtils.h"
#include "shell/Logger.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("OAuthLoopbackFlow");
constexpr float POLL_INTERVAL_SEC = 0.05f;

const char* DEFAULT_DONE_PAGE =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Zelquin</title></head>"
    "<body style=\"font-family:sans-serif;text-align:center;margin-top:4em\">"
    "<h1>Zelquin</h1><p>You can close this tab and return to the game.</p></body></html>";

// Gives 0 to 15, for example 'b' - 'a' + 10 = 11, or -1 for any other character; FormDecode uses
// the -1 to tell an escape from a stray percent sign.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes form encoding: "a%2Fb+c" becomes "a/b c", as 2 * 16 + 15 = 47 is '/'. A percent sign
// without two hex digits after it, as in "50%" or "%zz", is kept as it stands.
std::string FormDecode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out.push_back(' ');
        } else if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}
}  // namespace

// What one sign-in needs until its end. The verifier and redirectUri are kept because the token
// request has to repeat them after the browser part is over.
struct OAuthLoopbackFlow::Attempt {
    OnTokens onTokens;
    OnError onError;
    OnCancel onCancel;
    std::string verifier;
    std::string state;
    std::string redirectUri;
    std::unique_ptr<LoopbackListener> listener;
    TaskHandle poller;
    // On the same clock as Scheduler's TimeSecPrecise, not a time of day.
    double deadlineSec = 0;
    // Set once a code has been accepted; the poller then ends itself, so the deadline no longer
    // applies.
    bool redeeming = false;
};

OAuthLoopbackFlow::OAuthLoopbackFlow(Scheduler& scheduler, HttpClient client, Endpoints endpoints, OpenBrowser openBrowser,
                                     float timeoutSec)
    : scheduler_(scheduler),
      client_(std::move(client)),
      endpoints_(std::move(endpoints)),
      openBrowser_(std::move(openBrowser)),
      timeoutSec_(timeoutSec),
      donePage_(DEFAULT_DONE_PAGE) {}

// Ends a running attempt without calling any of its callbacks. A token request still under way
// finds its weak pointer empty and returns before it touches this object.
OAuthLoopbackFlow::~OAuthLoopbackFlow() {
    if (attempt_) {
        scheduler_.Stop(attempt_->poller);
        attempt_.reset();
    }
}

// The scope is not required; an empty one is sent as an empty parameter.
bool OAuthLoopbackFlow::IsConfigured() const {
    return !endpoints_.authorizationUrl.empty() && !endpoints_.tokenUrl.empty() && !endpoints_.clientId.empty();
}

// Names are compared after decoding and the first match wins: "/callback?code=a%2Fb&state=x" gives
// "a/b" for "code". A parameter without '=' yields an empty string, the same as an absent one.
std::string OAuthLoopbackFlow::QueryValue(const std::string& target, const std::string& name) {
    const auto q = target.find('?');
    if (q == std::string::npos) return {};
    std::string_view query(target);
    query.remove_prefix(q + 1);
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const auto eq = pair.find('=');
        if (FormDecode(pair.substr(0, eq)) == name)
            return eq == std::string_view::npos ? std::string() : FormDecode(pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return {};
}

void OAuthLoopbackFlow::Finish(const std::shared_ptr<Attempt>& attempt) {
    scheduler_.Stop(attempt->poller);
    if (attempt->listener) attempt->listener->Close();
    // Compared first, so that ending an older attempt cannot clear one that has replaced it.
    if (attempt_ == attempt) attempt_.reset();
}

void OAuthLoopbackFlow::Start(OnTokens onTokens, OnError onError, OnCancel onCancel) {
    // The previous attempt's onCancel runs here, before anything of the new one exists.
    Cancel();
    auto attempt = std::make_shared<Attempt>();
    attempt->onTokens = std::move(onTokens);
    attempt->onError = std::move(onError);
    attempt->onCancel = std::move(onCancel);
    if (!IsConfigured()) {
        if (attempt->onError) attempt->onError("Sign-in is not configured");
        return;
    }
    try {
        attempt->verifier = Crypto::Base64UrlEncode(Crypto::RandomBytes(32));
        attempt->state = Crypto::Base64UrlEncode(Crypto::RandomBytes(16));
        attempt->listener = std::make_unique<LoopbackListener>();
    } catch (const std::exception& e) {
        LOG.Error("Cannot prepare the sign-in", e);
        if (attempt->onError) attempt->onError(e.what());
        return;
    }
    // Built only now because the port is known once the listener exists.
    attempt->redirectUri = "http://127.0.0.1:" + std::to_string(attempt->listener->Port()) + CALLBACK_PATH;
    // The hash covers the encoded verifier text, the same text the token request sends, since the
    // server repeats this hash to compare it with the challenge.
    const auto digest = Crypto::Sha256(attempt->verifier);
    const std::string challenge = Crypto::Base64UrlEncode(digest);
    // An authorization address that already has a query is continued with '&'. The state and the
    // challenge go in unescaped because base64url text uses URL-safe characters.
    const std::string url =
        endpoints_.authorizationUrl + (endpoints_.authorizationUrl.find('?') == std::string::npos ? "?" : "&") +
        "response_type=code&client_id=" + HttpUtils::UrlEncode(endpoints_.clientId) +
        "&redirect_uri=" + HttpUtils::UrlEncode(attempt->redirectUri) + "&scope=" + HttpUtils::UrlEncode(endpoints_.scope) +
        "&state=" + attempt->state + "&code_challenge=" + challenge + "&code_challenge_method=S256";
    // Becomes the running attempt only after the preparation succeeded; the failures above report
    // onError with attempt_ still empty.
    attempt_ = attempt;
    attempt->deadlineSec = scheduler_.Clock().TimeSecPrecise() + timeoutSec_;
    std::weak_ptr<Attempt> weak = attempt;
    attempt->poller = scheduler_.Post(
        [this, weak]() -> bool {
            auto a = weak.lock();
            if (!a || a->redeeming) return false;
            // An answer for another attempt (a stale tab, a forged link) is turned away and the
            // attempt goes on waiting for its own.
            auto ownState = [&a](const std::string& target) {
                if (QueryValue(target, "state") == a->state) return true;
                LOG.Warn("Sign-in answer with a wrong state, ignored");
                return false;
            };
            // Looked at before the deadline, so an answer already waiting when time runs out still
            // counts.
            if (auto target = a->listener->Poll(CALLBACK_PATH, donePage_, ownState)) {
                OnCallback(a, *target);
                return false;
            }
            if (scheduler_.Clock().TimeSecPrecise() > a->deadlineSec) {
                LOG.Warn("Sign-in timed out");
                Finish(a);
                if (a->onError) a->onError("Sign-in timed out");
                return false;
            }
            return true;
        },
        POLL_INTERVAL_SEC, POLL_INTERVAL_SEC);
    LOG.Info("Opening the browser for sign-in");
    // The poller is already posted by now, so a browser that fails to open has to be undone
    // through Finish.
    if (!openBrowser_ || !openBrowser_(url)) {
        Finish(attempt);
        if (attempt->onError) attempt->onError("Cannot open the browser");
    }
}

void OAuthLoopbackFlow::Cancel() {
    if (!attempt_) return;
    // The copy keeps the Attempt alive for onCancel after Finish has reset attempt_.
    auto attempt = attempt_;
    Finish(attempt);
    if (attempt->onCancel) attempt->onCancel();
}

void OAuthLoopbackFlow::OnCallback(const std::shared_ptr<Attempt>& attempt, const std::string& target) {
    const std::string error = QueryValue(target, "error");
    const std::string state = QueryValue(target, "state");
    const std::string code = QueryValue(target, "code");
    if (state != attempt->state) return;  // turned away by the listener already
    // An answer with neither an error nor a code is a refusal too, reported as "no code".
    if (!error.empty() || code.empty()) {
        Finish(attempt);
        // The standard OAuth code for a person who said no: it ends as a cancel, not as an error.
        if (error == "access_denied") {
            LOG.Info("Sign-in denied in the browser");
            if (attempt->onCancel) attempt->onCancel();
        } else {
            LOG.Warn("Sign-in refused: " + (error.empty() ? std::string("no code") : error));
            if (attempt->onError) attempt->onError("Sign-in refused: " + (error.empty() ? std::string("no code") : error));
        }
        return;
    }
    // From here only the token reply or Cancel ends the attempt; attempt_ stays set, so
    // IsRunning() remains true meanwhile.
    attempt->redeeming = true;
    scheduler_.Stop(attempt->poller);
    // The redirect_uri must equal the one in the authorization request, though nothing is
    // redirected any more.
    HttpUtils::Form form{{"grant_type", "authorization_code"},
                         {"code", code},
                         {"redirect_uri", attempt->redirectUri},
                         {"client_id", endpoints_.clientId},
                         {"code_verifier", attempt->verifier}};
    std::weak_ptr<Attempt> weak = attempt;
    scheduler_.Post(
        HttpUtils::HttpPostFormData(client_, endpoints_.tokenUrl, std::move(form), [this, weak](const HttpClient::Request& r) {
            auto a = weak.lock();
            if (!a || attempt_ != a) return;  // cancelled meanwhile
            // The local pointer keeps the callbacks usable after this releases attempt_.
            Finish(a);
            if (!r.IsSuccess()) {
                // The reply may carry tokens: only the status reaches the log.
                LOG.Error("Token request failed: " + r.Error());
                if (a->onError) a->onError(r.Error().empty() ? "Token request failed" : r.Error());
                return;
            }
            Json reply;
            try {
                reply = Json::Parse(r.Text());
                // Thrown inside the try so that valid JSON of another kind, such as an array, is
                // reported like unparsable text.
                if (!reply.IsObject()) throw JsonError("not an object");
            } catch (const std::exception& e) {
                LOG.Error(std::string("Token reply is not a JSON object: ") + e.what());
                if (a->onError) a->onError("Token reply is not a JSON object");
                return;
            }
            // Outside the try, so an exception from the caller's own code is not mistaken for a
            // bad reply.
            if (a->onTokens) a->onTokens(reply);
        }));
}

}  // namespace zq
