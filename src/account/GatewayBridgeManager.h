#pragma once
// The client's only door to the gateway: one operation per endpoint. Each builds its URL, starts
// a request task on the scheduler and routes the finished request through HandleJsonResult, so
// every call ends in exactly one of onError(text), onFail(code) or onSuccess(result).
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "account/JsonResult.h"
#include "account/LeadersJson.h"
#include "runtime/Json.h"
#include "runtime/net/HttpClient.h"
#include "shell/GameTypes.h"
#include "shell/HttpUtils.h"

namespace zq {

class Logger;
class Scheduler;
class WormLookDescriptor;

class GatewayBridgeManager {
public:
    using OnError = std::function<void(const std::string&)>;
    using OnFail = std::function<void(std::int32_t)>;
    template <class T>
    using OnSuccess = std::function<void(const T&)>;

    // `gatewayHost`: scheme and host without a trailing slash.
    GatewayBridgeManager(Scheduler& scheduler, HttpClient client, std::string gatewayHost);

    // Exchanges a provider token ("google", "facebook" or "apple") for the gateway's tokens;
    // "username" is sent only when not empty.
    void Pub_Auth_Exchange(const std::string& token, const std::string& type, OnError onError, OnFail onFail,
                           OnSuccess<JsonResult::ExchangeResult> onSuccess, const std::string& username = {});
    void Pub_Auth_Refresh(const std::string& refreshToken, OnError onError, OnFail onFail,
                          OnSuccess<JsonResult::ExchangeResult> onSuccess);
    // Ends the sign-in session of this refresh token on the gateway (the practice gateway's
    // revocation; a gateway without it answers with a refusal, which callers only log).
    void Pub_Auth_Logout(const std::string& refreshToken, OnError onError, OnFail onFail, OnSuccess<JsonResult> onSuccess);
    void Pub_User_Action_GetUserData(const std::string& accessToken, OnError onError, OnFail onFail,
                                     OnSuccess<JsonResult::UserDataResult> onSuccess);
    void Pub_User_Action_BuyProperty(const std::string& accessToken, std::int16_t id, PropertyType type, OnError onError,
                                     OnFail onFail, OnSuccess<JsonResult> onSuccess);
    void Pub_User_Action_DeleteAccount(const std::string& accessToken, OnError onError, OnFail onFail,
                                       OnSuccess<JsonResult> onSuccess);
    void Pub_User_Action_StartGame(const std::string& accessToken, GameMode gameMode, std::int64_t geoHash,
                                   const std::string& nickname, const WormLookDescriptor& wormLook, OnError onError,
                                   OnFail onFail, OnSuccess<JsonResult::StartGameResult> onSuccess);
    void Pub_Guest_Action_StartGame(GameMode gameMode, std::int64_t geoHash, OnError onError, OnFail onFail,
                                    OnSuccess<JsonResult::StartGameResult> onSuccess);
    // consentValue=True or False.
    void Pub_User_Action_ChangeConsent(const std::string& accessToken, bool value, OnError onError, OnFail onFail,
                                       OnSuccess<JsonResult> onSuccess);
    void Pub_Leaders(OnError onError, OnFail onFail, OnSuccess<LeadersJson> onSuccess);
    // A refusal is reported to onError as "Error <code>".
    void Pub_HealthCheck_Ping(OnError onError, std::function<void()> onSuccess);

    const std::string& GatewayHost() const { return gatewayHost; }

    // Classifies a finished request: transport failure or HTTP status >= 400 -> onError(client
    // error text); unparsable body -> onError(the reason, never empty); code
    // 1200 -> onSuccess; other codes -> onFail(code). Exactly one is called. With `logBody`
    // false the body never reaches the log (replies that carry tokens).
    template <class T>
    static void HandleJsonResult(const HttpClient::Request& request, const OnError& onError, const OnFail& onFail,
                                 const OnSuccess<T>& onSuccess, bool logBody = true) {
        if (!request.IsSuccess()) {
            LogError("Network error while making request, error: " + request.Error());
            if (onError) onError(request.Error());
            return;
        }
        T result;
        try {
            result = T::FromJson(Json::Parse(request.Text()));
        } catch (const std::exception& e) {
            LogError(std::string("Error while parsing json response: ") + e.what() +
                     (logBody ? ", body: " + LoggedBody(request.Text()) : std::string()));
            if (onError) onError(UnreadableReplyText(request, e.what()));
            return;
        }
        if (result.code == JsonResult::CODE_OK) {
            LogInfo("Response is OK");
            if (onSuccess) onSuccess(result);
        } else {
            LogInfo("Non OK response received");
            if (onFail) onFail(result.code);
        }
    }

    // A reply body for a log line: at most MAX_LOGGED_BODY bytes, so a hostile reply cannot
    // flood the log.
    static constexpr std::size_t MAX_LOGGED_BODY = 512;
    static std::string LoggedBody(const std::string& body) {
        return body.size() <= MAX_LOGGED_BODY
                   ? body
                   : body.substr(0, MAX_LOGGED_BODY) + "... (" + std::to_string(body.size()) + " bytes)";
    }

    // Why a completed reply could not be used, for the player and the log: an empty body, or
    // the parser's reason, with the HTTP status.
    static std::string UnreadableReplyText(const HttpClient::Request& request, const std::string& why) {
        const std::string status = " (HTTP " + std::to_string(request.StatusCode()) + ")";
        if (request.Text().empty()) return "empty reply from the gateway" + status;
        return "unreadable reply from the gateway" + status + ": " + why;
    }

    // Form-URL-encoded query value.
    static std::string Encode(std::string_view value);

private:
    template <class T>
    void Get(std::string url, HttpUtils::Headers headers, OnError onError, OnFail onFail, OnSuccess<T> onSuccess);
    void PostTokenForm(std::string path, HttpUtils::Form form, OnError onError, OnFail onFail,
                       OnSuccess<JsonResult::ExchangeResult> onSuccess);

    static void LogError(const std::string& message);
    static void LogInfo(const std::string& message);

    Scheduler& scheduler;
    HttpClient client;
    std::string gatewayHost;
};

}  // namespace zq
