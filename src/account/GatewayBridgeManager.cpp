#include "account/GatewayBridgeManager.h"

#include "shell/HttpUtils.h"
#include "shell/Logger.h"
#include "shell/Scheduler.h"
#include "shell/Utils.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("GatewayBridgeManager");
}

GatewayBridgeManager::GatewayBridgeManager(Scheduler& scheduler_, HttpClient client_, std::string gatewayHost_)
    : scheduler(scheduler_), client(std::move(client_)), gatewayHost(std::move(gatewayHost_)) {}

void GatewayBridgeManager::LogError(const std::string& message) { LOG.Error(message); }
void GatewayBridgeManager::LogInfo(const std::string& message) { LOG.Info(message); }

std::string GatewayBridgeManager::Encode(std::string_view value) { return HttpUtils::UrlEncode(value); }

void GatewayBridgeManager::Pub_Guest_Action_StartGame(GameMode gameMode, std::int64_t geoHash, OnError onError,
                                                      OnFail onFail, OnSuccess<JsonResult::StartGameResult> onSuccess) {
    const std::string url = gatewayHost + "/pub/guest/action/startGame?gameMode=" +
                            Encode(Utils::NameOfGameMode(gameMode)) + "&gh=" + Encode(std::to_string(geoHash));
    scheduler.Post(HttpUtils::HttpGet(client, url, [onError, onFail, onSuccess](const HttpClient::Request& r) {
        HandleJsonResult<JsonResult::StartGameResult>(r, onError, onFail, onSuccess);
    }));
}

void GatewayBridgeManager::Pub_HealthCheck_Ping(OnError onError, std::function<void()> onSuccess) {
    const std::string url = gatewayHost + "/pub/healthCheck/ping";
    scheduler.Post(HttpUtils::HttpGet(client, url, [onError, onSuccess](const HttpClient::Request& r) {
        HandleJsonResult<JsonResult>(
            r, onError,
            [onError](std::int32_t code) {
                if (onError) onError("Error " + std::to_string(code));
            },
            [onSuccess](const JsonResult&) {
                if (onSuccess) onSuccess();
            });
    }));
}

}  // namespace zq
