/*
 * Answers the gateway's HTTP requests with small JSON bodies whose code field carries the outcome.
 * Handle matches the path against its built-in endpoints first, then offers the request to the
 * optional more function, and falls back to a 404. A guest start checks method, mode and the
 * configured refusal in that order before it asks gameUrlFor for the address to play on.
 */
#include "server/GatewayRoutes.h"

#include "server/ServerLog.h"

#include <nlohmann/json.hpp>

namespace zq::server {

namespace {
spdlog::logger& LOG() { return ServerLog::Get("GatewayRoutes"); }
}

GatewayRoutes::GatewayRoutes(std::function<std::string(const std::string&, const std::string&)> urlFor,
                             MoreRoutes moreRoutes)
    : gameUrlFor(std::move(urlFor)), more(std::move(moreRoutes)) {}

HttpExchange::Response GatewayRoutes::Json(int status, const std::string& body) {
    HttpExchange::Response r;
    r.status = status;
    r.contentType = "application/json";
    r.body = body;
    return r;
}

HttpExchange::Response GatewayRoutes::Handle(const HttpExchange::Request& req) const {
    const std::string path = req.Path();
    if (path == "/pub/healthCheck/ping") {
        if (req.method != "GET") return Json(405, nlohmann::json{{"code", CODE_BAD_REQUEST}}.dump());
        return Json(200, nlohmann::json{{"code", CODE_OK}}.dump());
    }
    if (path == "/pub/guest/action/startGame") {
        if (req.method != "GET") return Json(405, nlohmann::json{{"code", CODE_BAD_REQUEST}}.dump());
        // A missing gameMode means ARENA, but an empty one (gameMode=) is kept as sent and refused
        // below with 1400.
        std::string mode = req.HasQuery("gameMode") ? req.Query("gameMode") : "ARENA";
        if (mode != "ARENA" && mode != "TEAM2") {
            LOG().warn("Guest startGame with unknown game mode");
            return Json(200, nlohmann::json{{"code", CODE_BAD_REQUEST}}.dump());
        }
        if (refuseGuestStartGameCode != 0) {
            LOG().info("Guest startGame refused with code {}", refuseGuestStartGameCode);
            return Json(200, nlohmann::json{{"code", refuseGuestStartGameCode}}.dump());
        }
        // The geohash is accepted as sent; the practice server has one region.
        std::string url = gameUrlFor(mode, req.localAddress);
        LOG().info("Guest startGame {} -> {}", mode, url);
        return Json(200, nlohmann::json{{"code", CODE_OK}, {"server_url", url}}.dump());
    }
    // Calling an unset function would throw. An empty result means the path is not one it answers,
    // so the 404 follows.
    if (more) {
        if (auto r = more(req)) return *r;
    }
    return Json(404, nlohmann::json{{"code", CODE_NOT_FOUND}}.dump());
}

}  // namespace zq::server
