/*
 * Turns a demo's header into JSON text and back. The start time goes out twice, as readable text
 * built by StartTimeText and as milliseconds. Reading takes the milliseconds and ignores the text,
 * so startTimeMs is the value that survives a round trip.
 */
#include "demo/DemoHeader.h"

#include <ctime>

#include "runtime/Json.h"

namespace zq {

std::string DemoHeader::StartTimeText() const {
    // Integer division drops the fraction: 1999 ms becomes second 1.
    const std::time_t secs = static_cast<std::time_t>(startTimeMs / 1000);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

std::string DemoHeader::ToJson() const {
    return "{\"formatVersion\":" + std::to_string(formatVersion) + ",\"clientVersion\":" + Json::Quote(clientVersion) +
           ",\"revisionCode\":" + Json::Quote(revisionCode) + ",\"gameMode\":" + Json::Quote(gameMode) +
           ",\"catalogueRevision\":" + std::to_string(catalogueRevision) + ",\"startTime\":" + Json::Quote(StartTimeText()) +
           ",\"startTimeMs\":" + std::to_string(startTimeMs) + ",\"ownWormId\":" + std::to_string(ownWormId) +
           ",\"nickname\":" + Json::Quote(nickname) + "}";
}

DemoHeader DemoHeader::FromJson(const std::string& text) {
    const Json json = Json::Parse(text);
    // Text such as [1] is valid JSON but no header, so it is turned away here before any field is
    // looked up.
    if (!json.IsObject()) throw JsonError("the header is not a JSON object");
    DemoHeader h;
    h.formatVersion = json.Get("formatVersion").AsInt32();
    h.clientVersion = json.Get("clientVersion").AsString();
    h.revisionCode = json.Get("revisionCode").AsString();
    h.gameMode = json.Get("gameMode").AsString();
    h.catalogueRevision = json.Get("catalogueRevision").AsInt64();
    h.startTimeMs = json.Get("startTimeMs").AsInt64();
    h.ownWormId = json.Get("ownWormId").AsInt32();
    h.nickname = json.Get("nickname").AsString();
    return h;
}

}  // namespace zq
