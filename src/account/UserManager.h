#pragma once
// The player's identity: who is signed in, the gateway's access and refresh tokens and the
// account's UserData. Signs in through a provider and exchanges its token, restores the sign-in
// at start-up from the stored refresh token, refreshes the access token before every
// authenticated call, and tells listeners when the user changed or was updated.
//
// The access token lives in memory only; the refresh token also in ZQPrefsStorage::REFRESH_TOKEN
// (the secret store). No log line carries a token.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account/GatewayBridgeManager.h"
#include "account/UserData.h"
#include "shell/GameTypes.h"

namespace zq {

class AppleSignInManager;
class FacebookAuthBridge;
class GoogleSignInBridge;
class Json;
class WormLookDescriptor;

class UserManager {
public:
    // The payload of a gateway token.
    struct ZelquinTokenPayload {
        std::string salt;
        std::string token_type;
        std::string iss;
        std::string aud;
        std::string sub;
        std::int64_t iat = 0;
        std::int64_t exp = 0;
        static ZelquinTokenPayload FromJson(const Json& json);
    };

    // What the session asks of the application around it.
    struct Hooks {
        std::function<void()> showGatewayError;  // the gateway-down screen
        std::function<void(std::int32_t level)> queueLevelUpToaster;
        std::function<void(std::int32_t coins)> queueCoinsToaster;
        // Seconds since 1970-01-01 UTC; tests move it.
        std::function<std::int64_t()> nowUtcSec;
        // The gateway ends a session on "/pub/auth/logout" (the practice gateway does; the
        // gateway API has no such call, so others are not asked).
        bool gatewayRevokesOnLogout = false;
    };

    static constexpr const char* GUEST_USER_ID = "guest";
    static constexpr std::chrono::seconds REFRESH_TOKEN_TIME_SKEW{20 * 60};
    static constexpr std::chrono::seconds ACCESS_TOKEN_TIME_SKEW{5 * 60};
    static constexpr const char* TOKEN_TYPE_FACEBOOK = "facebook";
    static constexpr const char* TOKEN_TYPE_GOOGLE = "google";
    static constexpr const char* TOKEN_TYPE_APPLE = "apple";

    using Callback = std::function<void()>;

    // Initialises the providers and restores a stored sign-in. Every reference must outlive this.
    UserManager(GatewayBridgeManager& gateway, GoogleSignInBridge& google, FacebookAuthBridge& facebook,
                AppleSignInManager& apple, Hooks hooks);
    UserManager(const UserManager&) = delete;
    UserManager& operator=(const UserManager&) = delete;

    bool IsSignedIn() const { return signedIn_; }
    std::string GetAccessToken() const;
    std::string GetUserId() const;
    std::string GetUsername() const;
    std::string GetNickname() const;
    std::string GetAvatarUrl() const;
    bool IsBuyer() const;
    bool IsConsentGiven() const;
    std::int64_t GetCoins() const;
    std::int32_t GetLevel() const;
    std::int32_t GetExpOnLevel() const;
    std::int32_t GetExpToNext() const;
    std::int16_t GetSkinId() const;
    std::int16_t GetEyesId() const;
    std::int16_t GetMouthId() const;
    std::int16_t GetHatId() const;
    std::int16_t GetGlassesId() const;
    std::int32_t GetHighScore() const;
    std::int32_t GetBestSurvivalTimeSec() const;
    std::int32_t GetKills() const;
    std::int32_t GetHeadshots() const;
    std::int32_t GetGamesPlayed() const;
    std::int32_t GetTotalTimeSpentSec() const;
    UserData::LocalDate GetRegistrationDate() const;
    // The whole record; all empty while signed out.
    const UserData& GetUserData() const { return userData_; }

    bool HasProperty(std::int16_t id, PropertyType type) const;

    // Appends the listener and calls it once at once.
    void AddUserChangedListener(Callback callback);
    void AddUserUpdatedListener(Callback callback);

    // `callback` runs once when the attempt is over (also on cancel and error), except when the
    // exchange fails (the gateway-down screen takes over). Apple never calls it here.
    void LoginGoogle(Callback callback);
    void LoginFacebook(Callback callback);
    void LoginApple(Callback callback);
    void Logout();
    void DeleteAccount();
    void UpdateUserData(Callback callback);
    void HandleResume();

    // The guarded gateway calls: the access token is refreshed first when it is about to expire.
    void DoGetUserData(GatewayBridgeManager::OnError onError, GatewayBridgeManager::OnFail onFail,
                       GatewayBridgeManager::OnSuccess<JsonResult::UserDataResult> onSuccess);
    void DoBuyProperty(std::int16_t id, PropertyType type, GatewayBridgeManager::OnError onError,
                       GatewayBridgeManager::OnFail onFail, GatewayBridgeManager::OnSuccess<JsonResult> onSuccess);
    void DoDeleteAccount(GatewayBridgeManager::OnError onError, GatewayBridgeManager::OnFail onFail,
                         GatewayBridgeManager::OnSuccess<JsonResult> onSuccess);
    // The round start and the consent change, guarded like the others. A round start refused
    // with 1401 refreshes once and tries again before the refusal reaches onFail; `onDropped`
    // runs instead of any callback when the session ended on the way (logged out).
    void DoStartGame(GameMode gameMode, std::int64_t geoHash, const std::string& nickname, const WormLookDescriptor& look,
                     GatewayBridgeManager::OnError onError, GatewayBridgeManager::OnFail onFail,
                     GatewayBridgeManager::OnSuccess<JsonResult::StartGameResult> onSuccess, Callback onDropped);
    void DoChangeConsent(bool value, GatewayBridgeManager::OnError onError, GatewayBridgeManager::OnFail onFail,
                         GatewayBridgeManager::OnSuccess<JsonResult> onSuccess);

    // Runs onReady with a fresh access token; refreshes first when needed, logs out when the
    // refresh token is about to expire (onReady then never runs). Nothing while signed out.
    void GuardNotExpired(Callback onReady);

    // Expired when now is later than `exp` minus the margin. The margin is `skew`, but never
    // more than half of a token's own lifetime (when it tells one) nor less than 2 s: a
    // gateway that hands out short tokens is not logged out of at once.
    bool IsExpiredToken(const ZelquinTokenPayload& payload, std::chrono::seconds skew) const;
    static std::chrono::seconds Margin(const ZelquinTokenPayload& payload, std::chrono::seconds skew);

    // A refresh is on its way to the gateway (at most one at a time).
    bool IsRefreshing() const { return refreshFlight_ != nullptr; }

private:
    enum class Provider { Google, Facebook, Apple };
    // The one refresh on its way; every call that needs a fresh token meanwhile waits for it.
    struct RefreshFlight {
        std::int32_t requestId = 0;     // the session it was sent for
        std::vector<Callback> waiters;  // dropped when that session ends
        // Run whatever happens to the session, with the new access token (empty on failure).
        std::vector<std::function<void(const std::string& accessToken)>> detached;
        bool revokeAfter = false;  // the session ended meanwhile: end the new one on the gateway
    };

    // GuardNotExpired that reports a dropped call through `onDropped`.
    void Guard(Callback onReady, Callback onDropped);
    // Refreshes now (joining one on its way), whatever the access token's expiry.
    void RefreshAccessToken(Callback onReady, Callback onDropped);
    // Wraps a reply callback so that it runs only while the session it was sent for lasts.
    template <class F>
    F Tied(F callback, const char* what);
    void RevokeOnGateway(const std::string& refreshToken);

    void Login(Provider provider, Callback callback);
    void RestoreFromScratch();
    void DoExchange(const std::string& token, const std::string& type, Callback onSuccess, const std::string& username = {});
    void DoRefresh(const std::string& refreshToken, Callback onSuccess);
    // Ends `flight` as the one on its way; true when its session is still the current one.
    bool EndFlight(const std::shared_ptr<RefreshFlight>& flight);
    void DropStaleFlight();
    void InstallTokens(const std::string& logPrefix, const JsonResult::ExchangeResult& result, const std::string& sentToken,
                       Callback onSuccess);
    void HandleLoggedIn(std::string access, ZelquinTokenPayload accessPayload, std::string refresh,
                        ZelquinTokenPayload refreshPayload, UserData userData);
    void HandleLoggedOut();
    void OnUserChanged();
    void OnUserUpdated();
    void ShowGatewayError();
    std::int32_t NextRequestId();
    // Decodes a token payload; a token that does not decode gives an empty (expired) payload.
    static ZelquinTokenPayload DecodeOrEmpty(const std::string& token);

    GatewayBridgeManager& gateway_;
    GoogleSignInBridge& google_;
    FacebookAuthBridge& facebook_;
    AppleSignInManager& apple_;
    Hooks hooks_;

    std::vector<Callback> userChangedListeners_;
    std::vector<Callback> userUpdatedListeners_;
    std::int32_t currentRequestId_ = 0;
    std::shared_ptr<RefreshFlight> refreshFlight_;
    // The account is being deleted: the next logout need not end the session on the gateway,
    // and its tokens are used for nothing else.
    bool deletionStarted_ = false;
    bool signedIn_ = false;
    std::string accessTokenString_;
    ZelquinTokenPayload accessTokenPayload_;
    std::string refreshTokenString_;
    ZelquinTokenPayload refreshTokenPayload_;
    UserData userData_;
};

}  // namespace zq
