/*
 * Holds the player's session: the access and refresh tokens, their decoded payloads and the
 * account data, which the getters expose only while signedIn_ is true. A login gets a token from a
 * provider bridge, DoExchange trades it at the gateway and InstallTokens takes over the result; at
 * startup a stored refresh token reaches InstallTokens through DoRefresh. Calls that need the
 * access token renew an expired one first, through Guard or, in DeleteAccount, by their own steps.
 * Login and Logout change currentRequestId_, and replies compare it with the id they were sent
 * under to recognise an ended session.
 */
#include "account/UserManager.h"

#include <charconv>

#include "account/AppleSignInManager.h"
#include "account/FacebookAuthBridge.h"
#include "account/GoogleSignInBridge.h"
#include "account/JsonFields.h"
#include "assets/WormLookDescriptor.h"
#include "shell/Logger.h"
#include "shell/Utils.h"
#include "shell/ZQPrefsStorage.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("UserManager");

// Builds the log prefix that ties the lines of one login together, such as "[42] Google Login : ".
std::string Prefix(std::int32_t requestId, const char* provider) {
    return "[" + std::to_string(requestId) + "] " + provider + " Login : ";
}
}  // namespace

UserManager::ZelquinTokenPayload UserManager::ZelquinTokenPayload::FromJson(const Json& json) {
    JsonFields::RequireObject(json, "token payload");
    ZelquinTokenPayload p;
    JsonFields::Read(json, "salt", p.salt);
    JsonFields::Read(json, "token_type", p.token_type);
    JsonFields::Read(json, "iss", p.iss);
    JsonFields::Read(json, "aud", p.aud);
    JsonFields::Read(json, "sub", p.sub);
    JsonFields::Read(json, "iat", p.iat);
    JsonFields::Read(json, "exp", p.exp);
    return p;
}

UserManager::UserManager(GatewayBridgeManager& gateway, GoogleSignInBridge& google, FacebookAuthBridge& facebook,
                         AppleSignInManager& apple, Hooks hooks)
    : gateway_(gateway), google_(google), facebook_(facebook), apple_(apple), hooks_(std::move(hooks)) {
    // Must be filled in before RestoreFromScratch below, whose expiry check already calls this
    // hook.
    if (!hooks_.nowUtcSec) {
        hooks_.nowUtcSec = [] {
            return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
        };
    }
    // The bridges are initialised before the restore because a refused refresh ends in Logout,
    // which calls into them.
    facebook_.InitFacebook();
    google_.InitGoogleSignIn();
    apple_.Init();
    RestoreFromScratch();
}

// ---- accessors -------------------------------------------------------------------------------

std::string UserManager::GetAccessToken() const { return signedIn_ ? accessTokenString_ : std::string(); }
// The getters test signedIn_ instead of reading the cleared userData_, because a guest's values
// differ from the struct's defaults: level 1 and 50 points to the next level, where an empty
// UserData has 0 for both.
std::string UserManager::GetUserId() const { return signedIn_ ? userData_.userId : std::string(GUEST_USER_ID); }
std::string UserManager::GetUsername() const { return signedIn_ ? userData_.username : std::string(); }
std::string UserManager::GetNickname() const { return signedIn_ ? userData_.nickname : std::string(); }
std::string UserManager::GetAvatarUrl() const { return signedIn_ ? userData_.avatarUrl : std::string(); }
bool UserManager::IsBuyer() const { return signedIn_ && userData_.isBuyer; }
bool UserManager::IsConsentGiven() const { return signedIn_ && userData_.isConsentGiven; }
std::int64_t UserManager::GetCoins() const { return signedIn_ ? userData_.coins : 0; }
std::int32_t UserManager::GetLevel() const { return signedIn_ ? userData_.level : 1; }
std::int32_t UserManager::GetExpOnLevel() const { return signedIn_ ? userData_.expOnLevel : 0; }
std::int32_t UserManager::GetExpToNext() const { return signedIn_ ? userData_.expToNext : 50; }
std::int16_t UserManager::GetSkinId() const { return signedIn_ ? userData_.skinId : 0; }
std::int16_t UserManager::GetEyesId() const { return signedIn_ ? userData_.eyesId : 0; }
std::int16_t UserManager::GetMouthId() const { return signedIn_ ? userData_.mouthId : 0; }
std::int16_t UserManager::GetHatId() const { return signedIn_ ? userData_.hatId : 0; }
std::int16_t UserManager::GetGlassesId() const { return signedIn_ ? userData_.glassesId : 0; }
std::int32_t UserManager::GetHighScore() const { return signedIn_ ? userData_.highScore : 0; }
std::int32_t UserManager::GetBestSurvivalTimeSec() const { return signedIn_ ? userData_.bestSurvivalTimeSec : 0; }
std::int32_t UserManager::GetKills() const { return signedIn_ ? userData_.kills : 0; }
std::int32_t UserManager::GetHeadshots() const { return signedIn_ ? userData_.headShots : 0; }
std::int32_t UserManager::GetGamesPlayed() const { return signedIn_ ? userData_.sessionsPlayed : 0; }
std::int32_t UserManager::GetTotalTimeSpentSec() const { return signedIn_ ? userData_.totalPlayTimeSec : 0; }
// A guest has no registration date and counts as registered today.
UserData::LocalDate UserManager::GetRegistrationDate() const {
    return signedIn_ ? userData_.regDate : UserData::LocalDate::Now();
}

// Scans the owned items for one with this number and this type name. Guests own nothing, and a
// type without a name matches nothing.
bool UserManager::HasProperty(std::int16_t id, PropertyType type) const {
    if (!signedIn_) return false;
    const auto name = Utils::NameOfPropertyType(type);
    if (!name) return false;
    for (const auto& p : userData_.propertyList) {
        std::int16_t parsed = 0;
        const char* end = p.id.data() + p.id.size();
        auto [ptr, ec] = std::from_chars(p.id.data(), end, parsed);
        // The whole text has to be a number that fits 16 bits: "12" parses, while "12x", "70000"
        // and an empty id are skipped without ending the search.
        if (ec != std::errc() || ptr != end || p.id.empty()) continue;
        if (parsed == id && p.type == *name) return true;
    }
    return false;
}

// ---- listeners -------------------------------------------------------------------------------

void UserManager::AddUserChangedListener(Callback callback) {
    if (!callback) return;
    userChangedListeners_.push_back(callback);
    callback();
}

void UserManager::AddUserUpdatedListener(Callback callback) {
    if (!callback) return;
    userUpdatedListeners_.push_back(callback);
    callback();
}

// For a change of identity, such as guest to account. The update listeners run afterwards too, so
// a listener that only cares about the data needs just the one registration.
void UserManager::OnUserChanged() {
    LOG.Info("... OnUserChanged");
    // A listener may add listeners; iterate over what was registered when this began.
    const auto listeners = userChangedListeners_;
    for (const auto& l : listeners) l();
    OnUserUpdated();
}

void UserManager::OnUserUpdated() {
    LOG.Info("... OnUserUpdated");
    // Copied for the same reason as in OnUserChanged. The copy is taken after the change listeners
    // have run, so an update listener added by one of them is called on being added and again
    // here.
    const auto listeners = userUpdatedListeners_;
    for (const auto& l : listeners) l();
}

// ---- tokens ----------------------------------------------------------------------------------

std::chrono::seconds UserManager::Margin(const ZelquinTokenPayload& payload, std::chrono::seconds skew) {
    static constexpr std::chrono::seconds MIN_MARGIN{2};
    // Without a usable issue time the lifetime is unknown, so the full skew applies.
    if (payload.iat <= 0 || payload.exp <= payload.iat) return skew;
    const std::chrono::seconds half{(payload.exp - payload.iat) / 2};
    return std::min(skew, std::max(MIN_MARGIN, half));
}

// With an expiry of 1000 and a margin of 30, the token is good up to and including 970 and expired
// from 971. An expiry of 0 marks a payload that could not be read and counts as expired.
bool UserManager::IsExpiredToken(const ZelquinTokenPayload& payload, std::chrono::seconds skew) const {
    if (payload.exp == 0) return true;
    return hooks_.nowUtcSec() > payload.exp - Margin(payload, skew).count();
}

// Never throws: an unreadable token gives an empty payload, and fields filled before the failure
// are discarded. IsExpiredToken then reports it as expired, so the next Guard tries a refresh.
UserManager::ZelquinTokenPayload UserManager::DecodeOrEmpty(const std::string& token) {
    ZelquinTokenPayload payload;
    try {
        if (!Utils::ParseIdTokenPayload(token, payload)) payload = {};
    } catch (const std::exception&) {
        payload = {};
    }
    return payload;
}

// Taking a new id is what retires the replies still under way: each of them captured the id
// current at its own start and compares it on arrival.
std::int32_t UserManager::NextRequestId() {
    currentRequestId_ = Utils::Rand(2147483647);
    return currentRequestId_;
}

void UserManager::ShowGatewayError() {
    if (hooks_.showGatewayError) hooks_.showGatewayError();
}

// Passes no drop callback, so the caller hears nothing when the session cannot be used.
void UserManager::GuardNotExpired(Callback onReady) { Guard(std::move(onReady), {}); }

// Runs onReady with a usable access token, at once or after a refresh, or onDropped when there is
// no session to serve it. Since a refresh replaces accessTokenString_, onReady has to read the
// token itself when it runs; a copy taken before the call could be the expired one.
void UserManager::Guard(Callback onReady, Callback onDropped) {
    if (!signedIn_) {
        if (onDropped) onDropped();
        return;
    }
    if (!IsExpiredToken(accessTokenPayload_, ACCESS_TOKEN_TIME_SKEW)) {
        LOG.Info("Guard : Access token is still valid, continuing...");
        if (onReady) onReady();
        return;
    }
    // With the refresh token expired as well nothing can renew the session, so it ends here
    // without asking the gateway.
    if (IsExpiredToken(refreshTokenPayload_, REFRESH_TOKEN_TIME_SKEW)) {
        LOG.Info("Guard : Refresh token is EXPIRED, logging out");
        Logout();
        if (onDropped) onDropped();
        return;
    }
    LOG.Info("Guard : Access token is EXPIRED, doing refresh");
    RefreshAccessToken(std::move(onReady), std::move(onDropped));
}

// Asks for a refresh whatever the access token's own expiry says, which DoStartGame relies on
// after a refusal. Once a deletion has started it declines, so the account is not renewed on its
// way out.
void UserManager::RefreshAccessToken(Callback onReady, Callback onDropped) {
    if (!signedIn_ || deletionStarted_) {
        if (onDropped) onDropped();
        return;
    }
    // Has to come first: afterwards a non-null refreshFlight_ means a refresh of this session that
    // can be joined.
    DropStaleFlight();
    // The expiry matters only when a new request would be sent. A refresh already under way has
    // handed its token over, and its answer settles the matter.
    if (!refreshFlight_ && IsExpiredToken(refreshTokenPayload_, REFRESH_TOKEN_TIME_SKEW)) {
        LOG.Info("Guard : Refresh token is EXPIRED, logging out");
        Logout();
        if (onDropped) onDropped();
        return;
    }
    // `onReady` runs when the refresh serves this session; `onDropped` when it did not (refused,
    // unreachable, or the session ended before the answer).
    auto done = std::make_shared<bool>(false);
    // The flag is set before onReady runs, so the detached callback below can tell that the
    // refresh served this caller.
    DoRefresh(refreshTokenString_, [onReady, done] {
        *done = true;
        if (onReady) onReady();
    });
    if (!onDropped || !refreshFlight_) return;
    // Registered as detached, not as a waiter, because Logout clears the waiters and the caller
    // must still learn that its call was dropped.
    refreshFlight_->detached.push_back([onDropped, done](const std::string&) {
        // Runs after the waiters: a refresh that served has run onReady already.
        if (!*done) onDropped();
    });
}

// Wraps a gateway callback so that it runs only while the session it was made in lasts. The id is
// captured when Tied is called, which is why the callers do so inside Guard's ready step, right at
// the send. A late reply is dropped without any callback to the caller. The text in `what` is kept
// as a bare pointer, so pass a string literal.
template <class F>
F UserManager::Tied(F callback, const char* what) {
    const std::int32_t requestId = currentRequestId_;
    return [this, callback, requestId, what](const auto&... args) {
        if (currentRequestId_ != requestId) {
            LOG.Debug(std::string(what) + " : reply for an earlier session dropped");
            return;
        }
        if (callback) callback(args...);
    };
}

// Ends a session on the gateway without anyone waiting for it: the answers are only logged, and
// the lambdas capture nothing, so they do not depend on this object. Does nothing when the hook
// flag is off or the token is empty.
void UserManager::RevokeOnGateway(const std::string& refreshToken) {
    if (!hooks_.gatewayRevokesOnLogout || refreshToken.empty()) return;
    gateway_.Pub_Auth_Logout(
        refreshToken, [](const std::string& text) { LOG.Warn("Logout : gateway not told: " + text); },
        [](std::int32_t code) { LOG.Info("Logout : gateway answered " + std::to_string(code)); },
        [](const JsonResult&) { LOG.Info("Logout : session ended on the gateway"); });
}

// Tries to continue the stored session. The token is only decoded here to see whether asking is
// worthwhile; the player stays a guest until the refresh answer arrives and InstallTokens signs
// them in.
void UserManager::RestoreFromScratch() {
    LOG.Info("Restore : Reading storage");
    const std::string stored = ZQPrefsStorage::REFRESH_TOKEN.Get();
    ZelquinTokenPayload payload;
    bool decoded = false;
    try {
        decoded = Utils::ParseIdTokenPayload(stored, payload);
    } catch (const std::exception&) {
        decoded = false;
    }
    // An empty store and an unreadable token both end here.
    if (!decoded) {
        LOG.Info("Restore : Ignored, no token in storage");
        return;
    }
    if (IsExpiredToken(payload, ACCESS_TOKEN_TIME_SKEW)) {
        LOG.Info("Restore : Ignored, refresh token is expired");
        return;
    }
    LOG.Info("Restore : Refresh token is valid, restoring subject: " + payload.sub);
    DoRefresh(stored, [] { LOG.Info("Restore : Success"); });
}

// The common end of a successful exchange or refresh: first the session in memory changes and the
// listeners hear of it, then the refresh token is stored, and last onSuccess runs.
void UserManager::InstallTokens(const std::string& logPrefix, const JsonResult::ExchangeResult& result,
                                const std::string& sentToken, Callback onSuccess) {
    // A refresh reply may leave out the refresh token; the one that was sent then stays in use.
    const std::string refresh = result.refresh_token.empty() ? sentToken : result.refresh_token;
    ZelquinTokenPayload accessPayload = DecodeOrEmpty(result.access_token);
    ZelquinTokenPayload refreshPayload = DecodeOrEmpty(refresh);
    LOG.Info(logPrefix);
    HandleLoggedIn(result.access_token, std::move(accessPayload), refresh, std::move(refreshPayload), result.user_data);
    if (!ZQPrefsStorage::REFRESH_TOKEN.Set(refresh)) LOG.Warn("The refresh token could not be stored");
    if (onSuccess) onSuccess();
}

void UserManager::DoExchange(const std::string& token, const std::string& type, Callback onSuccess, const std::string& username) {
    // A reply for an attempt that a logout or a newer login overtook belongs to nobody: it is
    // dropped (the attempt still ends), and the session it opened is ended again.
    const std::int32_t requestId = currentRequestId_;
    // Tells whether the attempt was overtaken and, if so, runs the continuation, so whoever waits
    // for the login is released. The three reply handlers below ask it first and stop when it says
    // true.
    auto obsolete = [this, requestId, onSuccess] {
        if (currentRequestId_ == requestId) return false;
        LOG.Debug("Exchange : reply for an earlier attempt dropped");
        if (onSuccess) onSuccess();
        return true;
    };
    gateway_.Pub_Auth_Exchange(
        token, type,
        [this, obsolete](const std::string& text) {
            if (obsolete()) return;
            LOG.Error("Exchange error, showing gateway error: " + text);
            ShowGatewayError();
        },
        [this, obsolete](std::int32_t code) {
            if (obsolete()) return;
            LOG.Error("Exchange fail, showing gateway error: " + std::to_string(code));
            ShowGatewayError();
        },
        [this, token, type, onSuccess, obsolete](const JsonResult::ExchangeResult& result) {
            if (obsolete()) {
                // The gateway has opened a session that nobody will use, so it is ended with the
                // token just received.
                RevokeOnGateway(result.refresh_token);
                return;
            }
            LOG.Info("Exchange : Got response");
            InstallTokens("Exchange : Success : exchanged type:'" + type + "'", result, token, onSuccess);
        },
        username);
}

void UserManager::DropStaleFlight() {
    // A flight for an earlier session (a restore that a sign-in overtook) is left to be dropped
    // when it lands; nobody joins it.
    if (refreshFlight_ && refreshFlight_->requestId != currentRequestId_) refreshFlight_.reset();
}

// Takes a landed refresh out of refreshFlight_ and tells whether its session still lasts. It runs
// before the handlers act on the answer, so a refresh requested by one of them starts a new flight
// instead of joining a finished one.
bool UserManager::EndFlight(const std::shared_ptr<RefreshFlight>& flight) {
    // Compared first, because after a logout and a new login another flight may already stand
    // here.
    if (refreshFlight_ == flight) refreshFlight_.reset();
    if (flight->requestId == currentRequestId_) return true;
    LOG.Debug("Refresh : reply for an earlier session dropped");
    return false;
}

// Sends one refresh and gathers further requests on it. Waiters run only when the refresh succeeds
// for the same session; detached callbacks run after every outcome and get the new access token,
// or an empty string on failure.
void UserManager::DoRefresh(const std::string& refreshToken, Callback onSuccess) {
    // Two refreshes with one refresh token look like a stolen token to the gateway: one at a
    // time, and every caller meanwhile waits for it.
    DropStaleFlight();
    if (refreshFlight_) {
        LOG.Debug("Refresh : one is on its way, waiting for it");
        if (onSuccess) refreshFlight_->waiters.push_back(std::move(onSuccess));
        return;
    }
    // The reply handlers share ownership of the flight, so its detached callbacks survive when
    // Logout resets refreshFlight_.
    auto flight = std::make_shared<RefreshFlight>();
    flight->requestId = currentRequestId_;
    if (onSuccess) flight->waiters.push_back(std::move(onSuccess));
    refreshFlight_ = flight;
    // Takes the list out of the flight first, so each callback runs once.
    auto runDetached = [](const std::shared_ptr<RefreshFlight>& f, const std::string& access) {
        const auto detached = std::move(f->detached);
        for (const auto& d : detached) d(access);
    };
    gateway_.Pub_Auth_Refresh(
        refreshToken,
        [this, flight, runDetached](const std::string& text) {
            // No usable answer came, which says nothing about the token: the session and the
            // stored token stay, and a later call can try again. The refusal below is different
            // and ends the session.
            if (EndFlight(flight)) {
                LOG.Error("Refresh error, showing gateway error: " + text);
                ShowGatewayError();
            }
            runDetached(flight, {});
        },
        [this, flight, runDetached](std::int32_t code) {
            if (EndFlight(flight)) {
                LOG.Warn("Refresh fail, logging out: " + std::to_string(code));
                Logout();
            }
            runDetached(flight, {});
        },
        [this, refreshToken, flight, runDetached](const JsonResult::ExchangeResult& result) {
            // The session ended while the refresh was under way. Logout may have asked for the
            // renewed session to be ended too, and the detached callbacks still get the access
            // token: a deletion followed by a logout is carried out from here.
            if (!EndFlight(flight)) {
                if (flight->revokeAfter) RevokeOnGateway(result.refresh_token.empty() ? refreshToken : result.refresh_token);
                runDetached(flight, result.access_token);
                return;
            }
            LOG.Info("Refresh : Got response");
            // Moved out before the tokens are installed, and run only afterwards, so a waiter that
            // reads accessTokenString_ finds the new token.
            const auto waiters = std::move(flight->waiters);
            InstallTokens("Refresh : Success", result, refreshToken, {});
            for (const auto& w : waiters)
                if (w) w();
            runDetached(flight, result.access_token);
        });
}

// Replaces the whole session and then tells the listeners; they read the getters, so nothing may
// be left half set when they run.
void UserManager::HandleLoggedIn(std::string access, ZelquinTokenPayload accessPayload, std::string refresh,
                                 ZelquinTokenPayload refreshPayload, UserData userData) {
    // Read before the fields change, to tell a refresh from a new identity: account "7" after "7"
    // is only an update, "7" after a guest is a change.
    const std::string previous = GetUserId();
    accessTokenString_ = std::move(access);
    accessTokenPayload_ = std::move(accessPayload);
    signedIn_ = true;
    refreshTokenString_ = std::move(refresh);
    refreshTokenPayload_ = std::move(refreshPayload);
    userData_ = std::move(userData);
    if (previous == userData_.userId) OnUserUpdated();
    else OnUserChanged();
}

// Clears the session and reports a change only if somebody was signed in; a logout as a guest is
// just an update.
void UserManager::HandleLoggedOut() {
    const std::string previous = GetUserId();
    signedIn_ = false;
    accessTokenString_.clear();
    refreshTokenString_.clear();
    accessTokenPayload_ = {};
    refreshTokenPayload_ = {};
    userData_ = {};
    if (previous == GUEST_USER_ID) OnUserUpdated();
    else OnUserChanged();
}

// ---- login and logout ------------------------------------------------------------------------

void UserManager::LoginGoogle(Callback callback) { Login(Provider::Google, std::move(callback)); }
void UserManager::LoginFacebook(Callback callback) { Login(Provider::Facebook, std::move(callback)); }
void UserManager::LoginApple(Callback callback) { Login(Provider::Apple, std::move(callback)); }

// Signs in through one provider's bridge and then at the gateway. An existing session is ended
// first, and the new id makes a login still under way obsolete.
void UserManager::Login(Provider provider, Callback callback) {
    if (signedIn_) Logout();
    const std::int32_t id = NextRequestId();
    const char* name = provider == Provider::Google ? "Google" : provider == Provider::Facebook ? "Facebook" : "Apple";
    const std::string prefix = Prefix(id, name);
    LOG.Info(prefix + "Login requested");
    auto onToken = [this, id, prefix, callback](const std::string& token, const char* type, const std::string& username) {
        // The bridge can answer long after a logout or another login. Its token is then not
        // exchanged, but the caller's callback still runs.
        if (currentRequestId_ != id) {
            LOG.Info(prefix + "Login result is obsolete");
            if (callback) callback();
            return;
        }
        LOG.Info(prefix + "Token acquired, doing Exchange");
        DoExchange(token, type, callback, username);
    };
    auto onError = [prefix, callback](const std::string& error) {
        LOG.Error(prefix + "Error : " + error);
        if (callback) callback();
    };
    auto onCancel = [prefix, callback] {
        LOG.Info(prefix + "Cancel");
        if (callback) callback();
    };
    // Only the Apple answer brings a username for the exchange; the other two pass an empty one.
    switch (provider) {
        case Provider::Google:
            google_.SignIn([onToken](const GoogleSignInBridge::GoogleResponse& r) { onToken(r.idToken, TOKEN_TYPE_GOOGLE, {}); },
                           onError, onCancel);
            break;
        case Provider::Facebook:
            facebook_.SignIn(
                [onToken](const FacebookAuthBridge::FacebookResponse& r) { onToken(r.accessToken, TOKEN_TYPE_FACEBOOK, {}); },
                onError, onCancel);
            break;
        case Provider::Apple:
            apple_.SignIn(
                [onToken](const AppleSignInManager::AppleResponse& r) { onToken(r.tokenId, TOKEN_TYPE_APPLE, r.username); },
                onError, onCancel);
            break;
    }
}

// Ends the session locally without waiting for the gateway. The order matters: the refresh token
// and deletionStarted_ are used before they are cleared, and the new id is taken before the
// listeners run, so what they start belongs to the signed-out state.
void UserManager::Logout() {
    if (!ZQPrefsStorage::REFRESH_TOKEN.Set(std::string())) LOG.Warn("The stored refresh token could not be cleared");
    // What waits for a refresh is cancelled. A gateway that can end sessions forgets this one
    // too, so a copied refresh token is worth nothing afterwards; with a refresh on its way the
    // token sent is spent, and the session is ended with the new one when it comes. A deleted
    // account has no session left to end.
    if (refreshFlight_) {
        refreshFlight_->waiters.clear();
        // Read when the refresh lands, after signedIn_ and deletionStarted_ have changed, so the
        // decision is recorded now. During a deletion it stays false, otherwise the session would
        // be ended just before the deletion that needs it.
        refreshFlight_->revokeAfter = signedIn_ && !deletionStarted_;
        refreshFlight_.reset();
    } else if (signedIn_ && !deletionStarted_) {
        RevokeOnGateway(refreshTokenString_);
    }
    deletionStarted_ = false;
    const std::int32_t id = NextRequestId();
    LOG.Info("[" + std::to_string(id) + "] Logout");
    LOG.Info("lo:fb");
    facebook_.SignOut();
    LOG.Info("lo:gg");
    google_.SignOut();
    LOG.Debug("lo:ap");
    HandleLoggedOut();
}

// ---- user data, purchases, deletion ----------------------------------------------------------

void UserManager::DoGetUserData(GatewayBridgeManager::OnError onError, GatewayBridgeManager::OnFail onFail,
                                GatewayBridgeManager::OnSuccess<JsonResult::UserDataResult> onSuccess) {
    Guard(
        [this, onError, onFail, onSuccess] {
            gateway_.Pub_User_Action_GetUserData(accessTokenString_, Tied(onError, "getUserData"), Tied(onFail, "getUserData"),
                                                 Tied(onSuccess, "getUserData"));
        },
        {});
}

// The reply goes to the caller only: coins and owned items in userData_ stay as they are until new
// account data is installed.
void UserManager::DoBuyProperty(std::int16_t id, PropertyType type, GatewayBridgeManager::OnError onError,
                                GatewayBridgeManager::OnFail onFail, GatewayBridgeManager::OnSuccess<JsonResult> onSuccess) {
    Guard(
        [this, id, type, onError, onFail, onSuccess] {
            gateway_.Pub_User_Action_BuyProperty(accessTokenString_, id, type, Tied(onError, "buyProperty"),
                                                 Tied(onFail, "buyProperty"), Tied(onSuccess, "buyProperty"));
        },
        {});
}

// The callbacks are not wrapped in Tied, so the gateway's answer reaches the caller even after a
// logout.
void UserManager::DoDeleteAccount(GatewayBridgeManager::OnError onError, GatewayBridgeManager::OnFail onFail,
                                  GatewayBridgeManager::OnSuccess<JsonResult> onSuccess) {
    Guard([this, onError, onFail,
           onSuccess] { gateway_.Pub_User_Action_DeleteAccount(accessTokenString_, onError, onFail, onSuccess); },
          {});
}

// Does not change the consent flag in userData_, so IsConsentGiven() keeps its value until new
// account data arrives.
void UserManager::DoChangeConsent(bool value, GatewayBridgeManager::OnError onError, GatewayBridgeManager::OnFail onFail,
                                  GatewayBridgeManager::OnSuccess<JsonResult> onSuccess) {
    Guard(
        [this, value, onError, onFail, onSuccess] {
            gateway_.Pub_User_Action_ChangeConsent(accessTokenString_, value, Tied(onError, "changeConsent"),
                                                   Tied(onFail, "changeConsent"), Tied(onSuccess, "changeConsent"));
        },
        {});
}

// Starts a round and reports exactly how the session stood: onDropped runs in place of the others
// when the session ended before the answer. A refusal as unauthorized gets a single refresh and
// retry. Nickname and look are copied into the closure because the caller's references may be gone
// when a refresh delays the send.
void UserManager::DoStartGame(GameMode gameMode, std::int64_t geoHash, const std::string& nickname,
                              const WormLookDescriptor& look, GatewayBridgeManager::OnError onError,
                              GatewayBridgeManager::OnFail onFail,
                              GatewayBridgeManager::OnSuccess<JsonResult::StartGameResult> onSuccess, Callback onDropped) {
    static constexpr std::int32_t CODE_UNAUTHORIZED = 1401;
    // A copy that outlives this call: the retry sends the same round start again.
    auto send = std::make_shared<std::function<void(bool)>>();
    *send = [this, gameMode, geoHash, nickname, look, onError, onFail, onSuccess, onDropped,
             weak = std::weak_ptr(send)](bool mayRetry) {
        // Taken anew on each send, together with the token, so the retry is judged by the session
        // it runs in.
        const std::int32_t requestId = currentRequestId_;
        auto current = [this, requestId, onDropped] {
            if (currentRequestId_ == requestId) return true;
            LOG.Debug("startGame : reply for an earlier session dropped");
            if (onDropped) onDropped();
            return false;
        };
        // The closure holds itself weakly, as a strong reference inside it would form a cycle and
        // never be freed. This strong one, captured by the failure handler, keeps it alive until
        // the reply is handled.
        auto self = weak.lock();
        gateway_.Pub_User_Action_StartGame(
            accessTokenString_, gameMode, geoHash, nickname, look,
            [onError, current](const std::string& text) {
                if (current() && onError) onError(text);
            },
            [this, onFail, onDropped, current, mayRetry, self](std::int32_t code) {
                if (!current()) return;
                if (code == CODE_UNAUTHORIZED && mayRetry && self) {
                    // The gateway thinks otherwise of the token than its expiry says: one
                    // refresh, one more try.
                    LOG.Info("startGame : refused with " + std::to_string(code) + ", refreshing once");
                    // The retry passes false for mayRetry, so a second refusal goes to onFail and
                    // cannot loop.
                    RefreshAccessToken([self] { (*self)(false); }, onDropped);
                    return;
                }
                if (onFail) onFail(code);
            },
            [onSuccess, current](const JsonResult::StartGameResult& result) {
                if (current() && onSuccess) onSuccess(result);
            });
    };
    Guard([send] { (*send)(true); }, onDropped);
}

void UserManager::UpdateUserData(Callback callback) {
    LOG.Info("User data update: requested");
    // The values are noted at the request, so the reply can be compared with what the player had
    // then.
    const std::string idBefore = GetUserId();
    const std::int64_t coinsBefore = GetCoins();
    const std::int32_t levelBefore = GetLevel();
    // The continuation runs once whatever becomes of the call, even when it is dropped: a
    // caller (the results after a round) waits for it.
    auto onError = [callback](const std::string& text) {
        LOG.Warn("User data update: error: " + text);
        if (callback) callback();
    };
    auto onFail = [callback](std::int32_t code) {
        LOG.Warn("User data update: failed: " + std::to_string(code));
        if (callback) callback();
    };
    auto onSuccess = [this, callback, idBefore, coinsBefore, levelBefore](const JsonResult::UserDataResult& result) {
        userData_ = result.user_data;
        OnUserUpdated();
        // Gains make sense only within one account, so a reply for another user id skips both
        // toasters.
        if (userData_.userId == idBefore) {
            // Going from level 1 to 2 is announced; an unchanged level is not, nor is level 1
            // itself.
            if (userData_.level >= 2 && userData_.level != levelBefore && hooks_.queueLevelUpToaster)
                hooks_.queueLevelUpToaster(userData_.level);
            // Subtracts the low 32 bits unsigned, which cannot overflow, and reads the result as
            // signed: 100 to 130 coins gives 30 and is announced, 100 to 110 gives 10 and is not,
            // and 100 to 80 gives -20.
            const std::int32_t gained =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(userData_.coins) - static_cast<std::uint32_t>(coinsBefore));
            if (gained >= 20 && hooks_.queueCoinsToaster) hooks_.queueCoinsToaster(gained);
        }
        if (callback) callback();
    };
    Guard(
        [this, callback, onError, onFail, onSuccess] {
            // Taken after Guard has let the call through, so it names the session whose token is
            // sent.
            const std::int32_t requestId = currentRequestId_;
            // A reply for a session that ended meanwhile belongs to nobody: only the
            // continuation runs.
            auto current = [this, requestId, callback] {
                if (currentRequestId_ == requestId) return true;
                LOG.Debug("getUserData : reply for an earlier session dropped");
                if (callback) callback();
                return false;
            };
            gateway_.Pub_User_Action_GetUserData(
                accessTokenString_,
                [current, onError](const std::string& text) {
                    if (current()) onError(text);
                },
                [current, onFail](std::int32_t code) {
                    if (current()) onFail(code);
                },
                [current, onSuccess](const JsonResult::UserDataResult& r) {
                    if (current()) onSuccess(r);
                });
        },
        [callback] {
            LOG.Info("User data update: dropped");
            if (callback) callback();
        });
}

// Starts the deletion in a way that outlasts the session: the request gets its access token as an
// argument instead of reading accessTokenString_, which a logout empties.
void UserManager::DeleteAccount() {
    LOG.Info("dA");
    if (!signedIn_ || deletionStarted_) return;
    DropStaleFlight();
    // The logout that follows at once must neither cancel the deletion nor let a refresh it
    // needed sign the account in again: the deletion rides the refresh on its own, and the
    // session's end does not touch it.
    auto send = [this](const std::string& accessToken) {
        // An empty token is how a failed refresh reports itself to detached callbacks.
        if (accessToken.empty()) {
            LOG.Error("Error while deleting account: no fresh access token");
            return;
        }
        gateway_.Pub_User_Action_DeleteAccount(
            accessToken, [](const std::string& text) { LOG.Error("Error while deleting account: " + text); },
            [](std::int32_t code) { LOG.Warn("Failed while deleting account, code: " + std::to_string(code)); },
            [](const JsonResult&) { LOG.Info("Success! Account deleted!"); });
    };
    // With a refresh already under way the deletion waits for its token, even if the current one
    // has not expired.
    if (!refreshFlight_ && !IsExpiredToken(accessTokenPayload_, ACCESS_TOKEN_TIME_SKEW)) {
        LOG.Info("Guard : Access token is still valid, continuing...");
        send(accessTokenString_);
    } else if (!refreshFlight_ && IsExpiredToken(refreshTokenPayload_, REFRESH_TOKEN_TIME_SKEW)) {
        LOG.Info("Guard : Refresh token is EXPIRED, logging out");
        LOG.Error("Error while deleting account: the session has expired");
        Logout();
        return;
    } else {
        if (!refreshFlight_) {
            LOG.Info("Guard : Access token is EXPIRED, doing refresh");
            DoRefresh(refreshTokenString_, {});
        }
        // Detached because Logout would clear a waiter. When the refresh lands, `send` runs with
        // the new token whether or not the player is still signed in.
        refreshFlight_->detached.push_back(send);
    }
    // Blocks a second deletion and further refreshes until Logout clears it. Logout also reads it,
    // to leave out ending a session on the gateway that the deletion still needs.
    deletionStarted_ = true;
}

// After a pause the tokens may have run out, so this refreshes or logs out now and not at the
// player's next action. As a guest it does nothing.
void UserManager::HandleResume() {
    GuardNotExpired([] { LOG.Info("Resume : success"); });
}

}  // namespace zq
