/*
 * Obtains an access token through flow_ and keeps it in current_ while it is valid. InitFacebook
 * has to run before SignIn, which then either answers from current_ or starts the browser flow,
 * whose reply handler fills current_ for the next call. SignOut empties it and stops a running
 * flow.
 */
#include "account/FacebookAuthBridge.h"

#include <algorithm>

#include "account/JsonFields.h"
#include "shell/Logger.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("FacebookAuthBridge");
// Without "expires_in" a token is taken to last an hour.
constexpr std::int64_t DEFAULT_LIFETIME_SEC = 3600;
// The LL suffix makes the product 64-bit; it comes to 31,622,400 seconds.
constexpr std::int64_t MAX_LIFETIME_SEC = 366LL * 24 * 3600;
}  // namespace

FacebookAuthBridge::FacebookAuthBridge(Scheduler& scheduler, HttpClient client, OAuthLoopbackFlow::Endpoints endpoints,
                                       OAuthLoopbackFlow::OpenBrowser openBrowser)
    : flow_(scheduler, std::move(client), std::move(endpoints), std::move(openBrowser)) {}

void FacebookAuthBridge::InitFacebook() {
    initialized_ = true;
    LOG.Info(IsSupported() ? "Facebook sign-in ready" : "Facebook sign-in is not configured");
}

bool FacebookAuthBridge::IsSupported() const { return true; }

void FacebookAuthBridge::SignIn(std::function<void(const FacebookResponse&)> onSuccess,
                                std::function<void(const std::string&)> onError, std::function<void()> onCancel) {
    if (!initialized_) {
        if (onError) onError("Facebook : Not initialized yet");
        return;
    }
    const auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    // The comparison is strict, so a token with a lifetime of 0 is not reused. On this path
    // onSuccess runs before SignIn returns.
    if (current_ && current_->expirationTimeUtc > now) {
        if (onSuccess) onSuccess(*current_);
        return;
    }
    flow_.Start(
        [this, onSuccess, onError](const Json& reply) {
            FacebookResponse response;
            std::int64_t expiresIn = DEFAULT_LIFETIME_SEC;
            try {
                JsonFields::Read(reply, "access_token", response.accessToken);
                JsonFields::Read(reply, "expires_in", expiresIn);
            } catch (const std::exception& e) {
                if (onError) onError(e.what());
                return;
            }
            // An absent or null access_token passes Read without an exception and leaves the
            // string empty, hence the separate check.
            if (response.accessToken.empty()) {
                if (onError) onError("Facebook : no access token in the reply");
                return;
            }
            // Bounding the number before the addition keeps the expiry from overflowing: -5
            // becomes 0, and 1,000,000,000,000 becomes 31,622,400.
            expiresIn = std::clamp<std::int64_t>(expiresIn, 0, MAX_LIFETIME_SEC);
            response.expirationTimeUtc = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now()) +
                                         std::chrono::seconds(expiresIn);
            // Stored before the callback, so a SignOut made inside onSuccess clears the token
            // instead of being overwritten afterwards.
            current_ = response;
            if (onSuccess) onSuccess(response);
        },
        std::move(onError), std::move(onCancel));
}

void FacebookAuthBridge::SignOut() {
    current_.reset();
    if (flow_.IsRunning()) flow_.Cancel();
}

}  // namespace zq
