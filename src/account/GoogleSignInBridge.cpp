/*
 * Obtains a Google ID token through flow_ and reads its expiry from the token's own payload.
 * SignIn starts the flow, and its reply handler extracts id_token, decodes it through Utils and
 * GoogleIdTokenPayload, and reports the token with its expiry. Nothing is cached, so each SignIn
 * goes through the flow again.
 */
#include "account/GoogleSignInBridge.h"

#include "account/JsonFields.h"
#include "shell/Logger.h"
#include "shell/Utils.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("GoogleSignInBridge");
}

GoogleSignInBridge::GoogleIdTokenPayload GoogleSignInBridge::GoogleIdTokenPayload::FromJson(const Json& json) {
    // Checked first so that a payload of another JSON type fails with a message naming it; missing
    // claims keep their defaults of 0 or empty text.
    JsonFields::RequireObject(json, "ID token payload");
    GoogleIdTokenPayload p;
    JsonFields::Read(json, "exp", p.exp);
    JsonFields::Read(json, "nbf", p.nbf);
    JsonFields::Read(json, "iat", p.iat);
    JsonFields::Read(json, "iss", p.iss);
    // This claim may be a string or an array, so Read with a string target would throw on the
    // array form. A string is stored without quotes, while ["a","b"] is stored as its JSON text.
    if (const Json aud = json.GetExact("aud"); !aud.IsNull()) p.aud = aud.IsString() ? aud.AsString() : aud.Dump();
    JsonFields::Read(json, "jti", p.jti);
    JsonFields::Read(json, "typ", p.typ);
    JsonFields::Read(json, "sub", p.sub);
    return p;
}

GoogleSignInBridge::GoogleSignInBridge(Scheduler& scheduler, HttpClient client, OAuthLoopbackFlow::Endpoints endpoints,
                                       OAuthLoopbackFlow::OpenBrowser openBrowser)
    : flow_(scheduler, std::move(client), std::move(endpoints), std::move(openBrowser)) {}

void GoogleSignInBridge::InitGoogleSignIn() {
    LOG.Info(IsSupported() ? "Google sign-in ready" : "Google sign-in is not configured");
}

bool GoogleSignInBridge::IsSupported() const { return flow_.IsConfigured(); }

void GoogleSignInBridge::SignIn(std::function<void(const GoogleResponse&)> onSuccess,
                                std::function<void(const std::string&)> onError, std::function<void()> onCancel) {
    flow_.Start(
        [onSuccess, onError](const Json& reply) {
            std::string idToken;
            try {
                // A missing id_token leaves the string empty, and the decision falls to the parse
                // below; a value of the wrong type throws and ends in onError.
                JsonFields::Read(reply, "id_token", idToken);
                GoogleIdTokenPayload payload;
                if (!Utils::ParseIdTokenPayload(idToken, payload)) {
                    if (onError) onError("Error while parsing token");
                    return;
                }
                // exp counts seconds since the Unix epoch, so it converts directly to sys_seconds;
                // without the claim it is 0, which is the epoch itself.
                GoogleResponse response{idToken, std::chrono::sys_seconds{std::chrono::seconds{payload.exp}}};
                if (onSuccess) onSuccess(response);
            } catch (const std::exception& e) {
                if (onError) onError(e.what());
            }
        },
        std::move(onError), std::move(onCancel));
}

void GoogleSignInBridge::SignOut() {
    // With no stored token to forget, a running flow is all there is to end.
    if (flow_.IsRunning()) flow_.Cancel();
}

}  // namespace zq
