/*
 * Keeps the signed-in account, its tokens and the listeners that follow them. A login takes a
 * token from a provider bridge and exchanges it at the gateway; a start or an expired access token
 * uses the refresh token instead. Both paths meet in InstallTokens, which sets the session,
 * informs the listeners and stores the refresh token. Calls on the account pass through
 * GuardNotExpired first, and while signedIn_ is false the getters answer with guest values.
 */
#include "account/UserManager.h"

#include <charconv>

#include "account/AppleSignInManager.h"
#include "account/FacebookAuthBridge.h"
#include "account/GoogleSignInBridge.h"
#include "account/JsonFields.h"
#include "shell/Logger.h"
#include "shell/Utils.h"
#include "shell/ZQPrefsStorage.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("UserManager");

// For request 42 and Google this gives "[42] Google Login : ", so the log lines of overlapping
// logins can be told apart.
std::string Prefix(std::int32_t requestId, const char* provider) {
    return "[" + std::to_string(requestId) + "] " + provider + " Login : ";
}
}  // namespace

// Of these claims exp decides validity in IsExpiredToken, and sub is logged when a session is
// restored.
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
    // The clock has to be set before RestoreFromScratch below, which calls it through
    // IsExpiredToken.
    if (!hooks_.nowUtcSec) {
        hooks_.nowUtcSec = [] {
            return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
        };
    }
    facebook_.InitFacebook();
    google_.InitGoogleSignIn();
    apple_.Init();
    // Comes last, since it may send a refresh at once and needs the gateway, the clock and the
    // bridges set up. The manager is still a guest when the constructor returns, unless the
    // gateway answers within the call.
    RestoreFromScratch();
}

// ---- accessors -------------------------------------------------------------------------------

std::string UserManager::GetAccessToken() const { return signedIn_ ? accessTokenString_ : std::string(); }
// Depends on signedIn_ as well as userData_, so HandleLoggedIn and HandleLoggedOut read it before
// changing either.
std::string UserManager::GetUserId() const { return signedIn_ ? userData_.userId : std::string(GUEST_USER_ID); }
std::string UserManager::GetUsername() const { return signedIn_ ? userData_.username : std::string(); }
std::string UserManager::GetNickname() const { return signedIn_ ? userData_.nickname : std::string(); }
std::string UserManager::GetAvatarUrl() const { return signedIn_ ? userData_.avatarUrl : std::string(); }
bool UserManager::IsBuyer() const { return signedIn_ && userData_.isBuyer; }
bool UserManager::IsConsentGiven() const { return signedIn_ && userData_.isConsentGiven; }
std::int64_t UserManager::GetCoins() const { return signedIn_ ? userData_.coins : 0; }
// A guest counts as level 1, not 0, and GetExpToNext reports 50 for them.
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
UserData::LocalDate UserManager::GetRegistrationDate() const {
    // A guest has no registration date and gets today's, so the value changes from day to day.
    return signedIn_ ? userData_.regDate : UserData::LocalDate::Now();
}

// Compares the number and the type name with each owned item. The whole id text must be a decimal
// number that fits 16 bits: "12" matches 12, while "12a", an empty text and "40000" are skipped. A
// guest owns nothing, and a type without a name is never found.
bool UserManager::HasProperty(std::int16_t id, PropertyType type) const {
    if (!signedIn_) return false;
    const auto name = Utils::NameOfPropertyType(type);
    if (!name) return false;
    for (const auto& p : userData_.propertyList) {
        std::int16_t parsed = 0;
        const char* end = p.id.data() + p.id.size();
        auto [ptr, ec] = std::from_chars(p.id.data(), end, parsed);
        // from_chars accepts leading digits and stops, so "12a" parses as 12 without an error;
        // comparing ptr with end rejects it.
        if (ec != std::errc() || ptr != end || p.id.empty()) continue;
        if (parsed == id && p.type == *name) return true;
    }
    return false;
}

// ---- listeners -------------------------------------------------------------------------------

void UserManager::AddUserChangedListener(Callback callback) {
    if (!callback) return;
    userChangedListeners_.push_back(callback);
    // A new listener is called at once, so it sees the current account without waiting for a
    // change. The call uses the parameter and not the stored copy, which could move if the
    // listener adds another one.
    callback();
}

void UserManager::AddUserUpdatedListener(Callback callback) {
    if (!callback) return;
    userUpdatedListeners_.push_back(callback);
    // As above, the first call comes during registration and not with the next update.
    callback();
}

void UserManager::OnUserChanged() {
    LOG.Info("... OnUserChanged");
    // A listener may add listeners; iterate over what was registered when this began.
    const auto listeners = userChangedListeners_;
    for (const auto& l : listeners) l();
    // A change of account is also an update: the changed listeners run first, then the updated
    // ones. A callback registered for both runs twice.
    OnUserUpdated();
}

void UserManager::OnUserUpdated() {
    LOG.Info("... OnUserUpdated");
    // Copied for the same reason as in OnUserChanged: a listener may add to the list during the
    // loop.
    const auto listeners = userUpdatedListeners_;
    for (const auto& l : listeners) l();
}

// ---- tokens ----------------------------------------------------------------------------------

bool UserManager::IsExpiredToken(const ZelquinTokenPayload& payload, std::chrono::seconds skew) const {
    // An exp of 0 counts as expired, so a token without a known end is not taken for a lasting
    // one.
    if (payload.exp == 0) return true;
    // The skew ends a token's life early. With exp 10000 and a skew of 60 seconds it is valid up
    // to 9940 and expired from 9941.
    return hooks_.nowUtcSec() > payload.exp - skew.count();
}

// Gives an empty payload instead of an error when the token cannot be read. The payload is reset
// on failure, because parsing may have filled some fields before it stopped.
UserManager::ZelquinTokenPayload UserManager::DecodeOrEmpty(const std::string& token) {
    ZelquinTokenPayload payload;
    try {
        if (!Utils::ParseIdTokenPayload(token, payload)) payload = {};
    } catch (const std::exception&) {
        payload = {};
    }
    return payload;
}

std::int32_t UserManager::NextRequestId() {
    // Storing the new id is what makes earlier logins obsolete: Login keeps its own id and
    // compares it with this one when the provider answers.
    currentRequestId_ = Utils::Rand(2147483647);
    return currentRequestId_;
}

void UserManager::ShowGatewayError() {
    if (hooks_.showGatewayError) hooks_.showGatewayError();
}

// Runs onReady with a usable access token. A valid token runs it before this returns; an expired
// one runs it after a successful refresh. While signed out, after a logout here or after a failed
// refresh it does not run, so callers must not rely on it for clean-up.
void UserManager::GuardNotExpired(Callback onReady) {
    if (!signedIn_) return;
    if (!IsExpiredToken(accessTokenPayload_, ACCESS_TOKEN_TIME_SKEW)) {
        LOG.Info("Guard : Access token is still valid, continuing...");
        if (onReady) onReady();
        return;
    }
    // Checked before sending: with both tokens expired the session ends here, without asking the
    // gateway to refresh it.
    if (IsExpiredToken(refreshTokenPayload_, REFRESH_TOKEN_TIME_SKEW)) {
        LOG.Info("Guard : Refresh token is EXPIRED, logging out");
        Logout();
        return;
    }
    LOG.Info("Guard : Access token is EXPIRED, doing refresh");
    // InstallTokens calls onReady after the new tokens are in place, so it can read
    // accessTokenString_ directly.
    DoRefresh(refreshTokenString_, std::move(onReady));
}

// Tries to resume the last session from the stored refresh token. Nothing is signed in here:
// signedIn_ turns true only when the refresh succeeds. An unreadable or expired token leaves the
// guest state and the storage as they are.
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
    if (!decoded) {
        LOG.Info("Restore : Ignored, no token in storage");
        return;
    }
    if (IsExpiredToken(payload, ACCESS_TOKEN_TIME_SKEW)) {
        LOG.Info("Restore : Ignored, refresh token is expired");
        return;
    }
    LOG.Info("Restore : Refresh token is valid, restoring subject: " + payload.sub);
    // The gateway has the last word: if it refuses the token with a code, DoRefresh logs out,
    // which also clears the stored one.
    DoRefresh(stored, [] { LOG.Info("Restore : Success"); });
}

void UserManager::InstallTokens(const std::string& logPrefix, const JsonResult::ExchangeResult& result,
                                const std::string& sentToken, Callback onSuccess) {
    // A refresh reply may leave out the refresh token; the one just sent then stays in use.
    const std::string refresh = result.refresh_token.empty() ? sentToken : result.refresh_token;
    ZelquinTokenPayload accessPayload = DecodeOrEmpty(result.access_token);
    ZelquinTokenPayload refreshPayload = DecodeOrEmpty(refresh);
    LOG.Info(logPrefix);
    // The listeners run inside this call, so they see the new account before the token is stored
    // and before onSuccess runs.
    HandleLoggedIn(result.access_token, std::move(accessPayload), refresh, std::move(refreshPayload), result.user_data);
    // A failed write does not undo the login. The session goes on in memory, but the next start
    // may not be able to restore it.
    if (!ZQPrefsStorage::REFRESH_TOKEN.Set(refresh)) LOG.Warn("The refresh token could not be stored");
    if (onSuccess) onSuccess();
}

// Trades a provider's token for the gateway's own. onSuccess runs only after the session is
// installed; both kinds of failure show the gateway error and leave the session state untouched.
void UserManager::DoExchange(const std::string& token, const std::string& type, Callback onSuccess, const std::string& username) {
    gateway_.Pub_Auth_Exchange(
        token, type,
        [this](const std::string& text) {
            LOG.Error("Exchange error, showing gateway error: " + text);
            ShowGatewayError();
        },
        [this](std::int32_t code) {
            LOG.Error("Exchange fail, showing gateway error: " + std::to_string(code));
            ShowGatewayError();
        },
        [this, token, type, onSuccess](const JsonResult::ExchangeResult& result) {
            LOG.Info("Exchange : Got response");
            InstallTokens("Exchange : Success : exchanged type:'" + type + "'", result, token, onSuccess);
        },
        username);
}

// Its two failures differ: an error with a text keeps the session and shows the gateway error, so
// a later call can try again, while a refusal with a code ends the session through Logout.
void UserManager::DoRefresh(const std::string& refreshToken, Callback onSuccess) {
    gateway_.Pub_Auth_Refresh(
        refreshToken,
        [this](const std::string& text) {
            LOG.Error("Refresh error, showing gateway error: " + text);
            ShowGatewayError();
        },
        [this](std::int32_t code) {
            LOG.Warn("Refresh fail, logging out: " + std::to_string(code));
            Logout();
        },
        [this, refreshToken, onSuccess](const JsonResult::ExchangeResult& result) {
            LOG.Info("Refresh : Got response");
            InstallTokens("Refresh : Success", result, refreshToken, onSuccess);
        });
}

void UserManager::HandleLoggedIn(std::string access, ZelquinTokenPayload accessPayload, std::string refresh,
                                 ZelquinTokenPayload refreshPayload, UserData userData) {
    // Read before the fields change. A refresh for the same account then counts as an update only,
    // while going from guest to an account, or between accounts, counts as a change.
    const std::string previous = GetUserId();
    accessTokenString_ = std::move(access);
    accessTokenPayload_ = std::move(accessPayload);
    signedIn_ = true;
    refreshTokenString_ = std::move(refresh);
    refreshTokenPayload_ = std::move(refreshPayload);
    userData_ = std::move(userData);
    // All fields are set by now, so listeners that call the getters see one consistent account.
    if (previous == userData_.userId) OnUserUpdated();
    else OnUserChanged();
}

void UserManager::HandleLoggedOut() {
    // The old id is needed after the fields are wiped: a logout while already a guest reports only
    // an update, and leaving an account reports a change.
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

// Ends any current session, asks the chosen provider for a token and passes it to DoExchange. The
// three handlers are copied into the bridge's callbacks because the answer may come long after
// this returns.
void UserManager::Login(Provider provider, Callback callback) {
    if (signedIn_) Logout();
    // Drawn after Logout, which draws an id of its own; in the other order this login would be
    // obsolete from the start.
    const std::int32_t id = NextRequestId();
    const char* name = provider == Provider::Google ? "Google" : provider == Provider::Facebook ? "Facebook" : "Apple";
    const std::string prefix = Prefix(id, name);
    LOG.Info(prefix + "Login requested");
    auto onToken = [this, id, prefix, callback](const std::string& token, const char* type, const std::string& username) {
        // Another Login or a Logout has happened since this one began. The token is dropped, but
        // the callback still runs so the caller can stop waiting.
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
            // Apple's answer also supplies a username, which is passed on to the exchange; the
            // other two providers pass an empty one.
            apple_.SignIn(
                [onToken](const AppleSignInManager::AppleResponse& r) { onToken(r.tokenId, TOKEN_TYPE_APPLE, r.username); },
                onError, onCancel);
            break;
    }
}

void UserManager::Logout() {
    // The stored token is cleared first and for guests too, so the next start cannot restore this
    // session. A failed write is only logged and the logout goes on.
    if (!ZQPrefsStorage::REFRESH_TOKEN.Set(std::string())) LOG.Warn("The stored refresh token could not be cleared");
    // The gateway forgets the session too, so a copied refresh token is worth nothing afterwards.
    if (signedIn_ && !refreshTokenString_.empty()) {
        // Sent before HandleLoggedOut wipes refreshTokenString_. The handlers only log and the
        // local logout does not wait for them. When a restore is refused, signedIn_ is still false
        // and the gateway is not called.
        gateway_.Pub_Auth_Logout(
            refreshTokenString_, [](const std::string& text) { LOG.Warn("Logout : gateway not told: " + text); },
            [](std::int32_t code) { LOG.Info("Logout : gateway answered " + std::to_string(code)); },
            [](const JsonResult&) { LOG.Info("Logout : session ended on the gateway"); });
    }
    // The new id also makes a login still waiting for its provider obsolete, so its late token
    // cannot sign the person in again.
    const std::int32_t id = NextRequestId();
    LOG.Info("[" + std::to_string(id) + "] Logout");
    LOG.Info("lo:fb");
    facebook_.SignOut();
    LOG.Info("lo:gg");
    google_.SignOut();
    LOG.Info("lo:ap");
    // Comes last, so listeners are told after the storage is cleared and the bridges are signed
    // out.
    HandleLoggedOut();
}

// ---- user data, purchases, deletion ----------------------------------------------------------

void UserManager::DoGetUserData(GatewayBridgeManager::OnError onError, GatewayBridgeManager::OnFail onFail,
                                GatewayBridgeManager::OnSuccess<JsonResult::UserDataResult> onSuccess) {
    GuardNotExpired([this, onError, onFail, onSuccess] {
        // The token is read inside the lambda, after the guard. Captured earlier, it could be the
        // expired one that a refresh has just replaced.
        gateway_.Pub_User_Action_GetUserData(accessTokenString_, onError, onFail, onSuccess);
    });
}

void UserManager::DoBuyProperty(std::int16_t id, PropertyType type, GatewayBridgeManager::OnError onError,
                                GatewayBridgeManager::OnFail onFail, GatewayBridgeManager::OnSuccess<JsonResult> onSuccess) {
    // The handlers are captured by value because a refresh may delay the purchase until after this
    // method has returned.
    GuardNotExpired([this, id, type, onError, onFail, onSuccess] {
        gateway_.Pub_User_Action_BuyProperty(accessTokenString_, id, type, onError, onFail, onSuccess);
    });
}

void UserManager::DoDeleteAccount(GatewayBridgeManager::OnError onError, GatewayBridgeManager::OnFail onFail,
                                  GatewayBridgeManager::OnSuccess<JsonResult> onSuccess) {
    GuardNotExpired([this, onError, onFail, onSuccess] {
        gateway_.Pub_User_Action_DeleteAccount(accessTokenString_, onError, onFail, onSuccess);
    });
}

void UserManager::UpdateUserData(Callback callback) {
    LOG.Info("User data update: requested");
    // Taken before the request, because a refresh in the guard replaces userData_ as well; values
    // read afterwards could already include the gain and hide it.
    const std::string idBefore = GetUserId();
    const std::int64_t coinsBefore = GetCoins();
    const std::int32_t levelBefore = GetLevel();
    DoGetUserData(
        [callback](const std::string& text) {
            LOG.Warn("User data update: error: " + text);
            if (callback) callback();
        },
        [callback](std::int32_t code) {
            LOG.Warn("User data update: failed: " + std::to_string(code));
            if (callback) callback();
        },
        [this, callback, idBefore, coinsBefore, levelBefore](const JsonResult::UserDataResult& result) {
            if (!signedIn_) {
                // Logged out while the call was in flight: the reply belongs to nobody now.
                if (callback) callback();
                return;
            }
            // Replaces the whole account data but not the tokens. Listeners hear of it before any
            // toaster is queued.
            userData_ = result.user_data;
            OnUserUpdated();
            // Toasters are queued only if the account is still the same; comparing one account's
            // coins with another's would report a false gain.
            if (userData_.userId == idBefore) {
                // Going from level 3 to 4 queues the toaster; going from 0 to 1 does not, as level
                // 1 is where everyone starts.
                if (userData_.level >= 2 && userData_.level != levelBefore && hooks_.queueLevelUpToaster)
                    hooks_.queueLevelUpToaster(userData_.level);
                // Unsigned subtraction wraps instead of overflowing, so the result is right while
                // the true difference fits 32 bits. From 1000 to 1025 coins it is 25 and is shown;
                // 1019 gives 19, below the limit of 20; spending down to 900 gives -100 and stays
                // silent.
                const std::int32_t gained = static_cast<std::int32_t>(static_cast<std::uint32_t>(userData_.coins) -
                                                                      static_cast<std::uint32_t>(coinsBefore));
                if (gained >= 20 && hooks_.queueCoinsToaster) hooks_.queueCoinsToaster(gained);
            }
            if (callback) callback();
        });
}

void UserManager::DeleteAccount() {
    LOG.Info("dA");
    if (!signedIn_) return;
    // Passes through the guard like the other account calls, so an expired access token is
    // refreshed before the deletion is sent.
    DoDeleteAccount([](const std::string& text) { LOG.Error("Error while deleting account: " + text); },
                    [](std::int32_t code) { LOG.Warn("Failed while deleting account, code: " + std::to_string(code)); },
                    [](const JsonResult&) { LOG.Info("Success! Account deleted!"); });
}

void UserManager::HandleResume() {
    // Called for the guard's side effects: an expired access token is refreshed before the next
    // call needs it, and an expired session is logged out. For a guest nothing happens.
    GuardNotExpired([] { LOG.Info("Resume : success"); });
}

}  // namespace zq
