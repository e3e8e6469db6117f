/*
 * Turns each gateway operation into an HTTP task on the scheduler and hands the finished request
 * to HandleJsonResult. Most operations only assemble a URL and pass it to Get; exchange and
 * refresh share PostTokenForm, and logout posts its own form. User operations send the access
 * token in a header, while public and guest ones send no headers. The object keeps no state
 * between calls beyond the scheduler, the client and the host, so sign-in order and token storage
 * are up to the caller.
 */
#include "account/GatewayBridgeManager.h"

#include "assets/WormLookDescriptor.h"
#include "shell/HttpUtils.h"
#include "shell/Logger.h"
#include "shell/Scheduler.h"
#include "shell/Utils.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("GatewayBridgeManager");

// User calls carry the token as given; keeping it fresh is the user session's job.
HttpUtils::Headers Bearer(const std::string& accessToken) { return {{"Authorization", "Bearer " + accessToken}}; }
}  // namespace

GatewayBridgeManager::GatewayBridgeManager(Scheduler& scheduler_, HttpClient client_, std::string gatewayHost_)
    : scheduler(scheduler_), client(std::move(client_)), gatewayHost(std::move(gatewayHost_)) {}

void GatewayBridgeManager::LogError(const std::string& message) { LOG.Error(message); }
void GatewayBridgeManager::LogInfo(const std::string& message) { LOG.Info(message); }

std::string GatewayBridgeManager::Encode(std::string_view value) { return HttpUtils::UrlEncode(value); }

// T is deduced from the onSuccess argument and selects which FromJson parses the reply, so callers
// have to pass a real OnSuccess<T> and not a bare lambda. The template is defined in this source
// file, which is enough because it is private and used only here.
template <class T>
void GatewayBridgeManager::Get(std::string url, HttpUtils::Headers headers, OnError onError, OnFail onFail,
                               OnSuccess<T> onSuccess) {
    // The completion callback owns the three handlers and does not capture this; HandleJsonResult
    // is static. It runs with body logging on, so a reply that cannot be parsed is logged up to
    // the size limit. An operation whose reply carries tokens should therefore not go through
    // here.
    scheduler.Post(HttpUtils::HttpGet(
        client, std::move(url),
        [onError = std::move(onError), onFail = std::move(onFail),
         onSuccess = std::move(onSuccess)](const HttpClient::Request& r) { HandleJsonResult<T>(r, onError, onFail, onSuccess); },
        {}, std::move(headers)));
}

// Shared by the two calls that return an ExchangeResult. The token travels in the form body and so
// stays out of the URL.
void GatewayBridgeManager::PostTokenForm(std::string path, HttpUtils::Form form, OnError onError, OnFail onFail,
                                         OnSuccess<JsonResult::ExchangeResult> onSuccess) {
    scheduler.Post(HttpUtils::HttpPostFormData(client, gatewayHost + path, std::move(form),
                                               [onError = std::move(onError), onFail = std::move(onFail),
                                                onSuccess = std::move(onSuccess)](const HttpClient::Request& r) {
                                                   // These bodies carry tokens: never logged.
                                                   HandleJsonResult<JsonResult::ExchangeResult>(r, onError, onFail, onSuccess,
                                                                                                false);
                                               }));
}

void GatewayBridgeManager::Pub_Auth_Exchange(const std::string& token, const std::string& type, OnError onError, OnFail onFail,
                                             OnSuccess<JsonResult::ExchangeResult> onSuccess, const std::string& username) {
    // The type string is forwarded unchecked; a provider the gateway does not accept shows up only
    // in its reply.
    HttpUtils::Form form{{"token", token}, {"type", type}};
    if (!username.empty()) form.emplace_back("username", username);
    PostTokenForm("/pub/auth/exchange", std::move(form), std::move(onError), std::move(onFail), std::move(onSuccess));
}

void GatewayBridgeManager::Pub_Auth_Refresh(const std::string& refreshToken, OnError onError, OnFail onFail,
                                            OnSuccess<JsonResult::ExchangeResult> onSuccess) {
    PostTokenForm("/pub/auth/refresh", {{"token", refreshToken}}, std::move(onError), std::move(onFail), std::move(onSuccess));
}

// Posts directly because PostTokenForm is fixed to ExchangeResult, while this reply is read as a
// plain JsonResult. Body logging is off here too.
void GatewayBridgeManager::Pub_Auth_Logout(const std::string& refreshToken, OnError onError, OnFail onFail,
                                           OnSuccess<JsonResult> onSuccess) {
    scheduler.Post(HttpUtils::HttpPostFormData(
        client, gatewayHost + "/pub/auth/logout", {{"token", refreshToken}},
        [onError = std::move(onError), onFail = std::move(onFail), onSuccess = std::move(onSuccess)](
            const HttpClient::Request& r) { HandleJsonResult<JsonResult>(r, onError, onFail, onSuccess, false); }));
}

void GatewayBridgeManager::Pub_User_Action_GetUserData(const std::string& accessToken, OnError onError, OnFail onFail,
                                                       OnSuccess<JsonResult::UserDataResult> onSuccess) {
    Get(gatewayHost + "/pub/user/action/getUserData", Bearer(accessToken), std::move(onError), std::move(onFail),
        std::move(onSuccess));
}

void GatewayBridgeManager::Pub_User_Action_BuyProperty(const std::string& accessToken, std::int16_t id, PropertyType type,
                                                       OnError onError, OnFail onFail, OnSuccess<JsonResult> onSuccess) {
    // The number and the property type name are joined without Encode, so those names have to stay
    // free of characters such as '&' or '='. A type without a name is sent as an empty value,
    // leaving the decision to the gateway.
    const std::string url = gatewayHost + "/pub/user/action/buyProperty?id=" + std::to_string(id) +
                            "&type=" + std::string(Utils::NameOfPropertyType(type).value_or(""));
    Get(url, Bearer(accessToken), std::move(onError), std::move(onFail), std::move(onSuccess));
}

void GatewayBridgeManager::Pub_User_Action_DeleteAccount(const std::string& accessToken, OnError onError, OnFail onFail,
                                                         OnSuccess<JsonResult> onSuccess) {
    Get(gatewayHost + "/pub/user/action/deleteAccount", Bearer(accessToken), std::move(onError), std::move(onFail),
        std::move(onSuccess));
}

// Sends the player's chosen look along with the nickname; the look is read while the URL is built,
// so wormLook need not outlive the call.
void GatewayBridgeManager::Pub_User_Action_StartGame(const std::string& accessToken, GameMode gameMode, std::int64_t geoHash,
                                                     const std::string& nickname, const WormLookDescriptor& wormLook,
                                                     OnError onError, OnFail onFail,
                                                     OnSuccess<JsonResult::StartGameResult> onSuccess) {
    // Encoding matters most for the nickname, which is free text: "a&b" becomes "a%26b" and cannot
    // start another parameter. The geo hash is signed, so a negative value keeps its minus sign.
    const std::string url =
        gatewayHost + "/pub/user/action/startGame?gameMode=" + Encode(Utils::NameOfGameMode(gameMode)) +
        "&gh=" + Encode(std::to_string(geoHash)) + "&nickname=" + Encode(nickname) +
        "&skinId=" + Encode(std::to_string(wormLook.skinId)) + "&eyesId=" + Encode(std::to_string(wormLook.eyesId)) +
        "&mouthId=" + Encode(std::to_string(wormLook.mouthId)) + "&hatId=" + Encode(std::to_string(wormLook.hatId)) +
        "&glassesId=" + Encode(std::to_string(wormLook.glassesId));
    Get(url, Bearer(accessToken), std::move(onError), std::move(onFail), std::move(onSuccess));
}

void GatewayBridgeManager::Pub_Guest_Action_StartGame(GameMode gameMode, std::int64_t geoHash, OnError onError, OnFail onFail,
                                                      OnSuccess<JsonResult::StartGameResult> onSuccess) {
    // Carries just the mode and the geo hash: a guest has no access token, and neither nickname
    // nor look is sent. The reply has the same type as for a signed-in player.
    const std::string url = gatewayHost + "/pub/guest/action/startGame?gameMode=" + Encode(Utils::NameOfGameMode(gameMode)) +
                            "&gh=" + Encode(std::to_string(geoHash));
    Get(url, {}, std::move(onError), std::move(onFail), std::move(onSuccess));
}

void GatewayBridgeManager::Pub_User_Action_ChangeConsent(const std::string& accessToken, bool value, OnError onError,
                                                         OnFail onFail, OnSuccess<JsonResult> onSuccess) {
    // The value is spelled with a capital letter, unlike JSON's true and false; keep the spelling
    // when changing this line.
    const std::string url = gatewayHost + "/pub/user/action/changeConsent?consentValue=" + (value ? "True" : "False");
    Get(url, Bearer(accessToken), std::move(onError), std::move(onFail), std::move(onSuccess));
}

void GatewayBridgeManager::Pub_Leaders(OnError onError, OnFail onFail, OnSuccess<LeadersJson> onSuccess) {
    Get(gatewayHost + "/pub/leaders", {}, std::move(onError), std::move(onFail), std::move(onSuccess));
}

void GatewayBridgeManager::Pub_HealthCheck_Ping(OnError onError, std::function<void()> onSuccess) {
    // Captures a copy of onError, because the original is moved into Get below and both failure
    // routes need it. A reply with code 1300, for example, reaches the caller as "Error 1300".
    OnFail asError = [onError](std::int32_t code) {
        if (onError) onError("Error " + std::to_string(code));
    };
    // Named with its full type so that Get can deduce JsonResult; the wrapper drops the result
    // because the caller only needs to know that the ping succeeded.
    OnSuccess<JsonResult> ok = [onSuccess = std::move(onSuccess)](const JsonResult&) {
        if (onSuccess) onSuccess();
    };
    Get(gatewayHost + "/pub/healthCheck/ping", {}, std::move(onError), std::move(asError), std::move(ok));
}

}  // namespace zq
