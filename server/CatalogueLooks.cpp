/*
 * Loads lists of item ids from a JSON catalogue and draws random outfits from them. Load fills the
 * lists once; Random and HasSkin then only read them. A missing or unparsable file is logged and
 * leaves the lists empty, in which case Random falls back to id 0 for each slot.
 */
#include "server/CatalogueLooks.h"

#include "server/ServerLog.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

namespace zq::server {

namespace {
spdlog::logger& LOG() { return ServerLog::Get("CatalogueLooks"); }

// Collects the numeric keys of one object section; the values are ignored. A missing section gives
// an empty list, and keys that std::stoi rejects or that do not fit 16 bits are skipped one by
// one.
std::vector<std::int16_t> Keys(const nlohmann::json& doc, const char* key) {
    std::vector<std::int16_t> ids;
    if (!doc.contains(key) || !doc[key].is_object()) return ids;
    for (const auto& [k, v] : doc[key].items()) {
        try {
            int id = std::stoi(k);
            // Items that draw nothing (no layers) are fine too; bots may go without a hat.
            if (id >= -32768 && id <= 32767) ids.push_back(static_cast<std::int16_t>(id));
        } catch (const std::exception&) {
        }
    }
    // The JSON object iterates in string order, where "10" comes before "9", hence the numeric
    // sort.
    std::sort(ids.begin(), ids.end());
    return ids;
}

template <typename T>
T Pick(const std::vector<T>& v, std::mt19937_64& rng, T fallback) {
    // Without this guard size() - 1 would wrap around for an empty list.
    if (v.empty()) return fallback;
    return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)];
}
}  // namespace

CatalogueLooks CatalogueLooks::Load(const std::filesystem::path& path) {
    CatalogueLooks looks;
    std::ifstream in(path);
    if (!in) {
        LOG().warn("No catalogue at {}; bots wear the default look", path.string());
        return looks;
    }
    try {
        nlohmann::json doc = nlohmann::json::parse(in);
        if (doc.contains("skinArrayDict") && doc["skinArrayDict"].is_array()) {
            for (const auto& s : doc["skinArrayDict"]) {
                if (s.contains("id") && s["id"].is_number_integer()) looks.skins.push_back(s["id"].get<std::int16_t>());
            }
        }
        looks.eyes = Keys(doc, "eyesDict");
        looks.mouths = Keys(doc, "mouthDict");
        looks.hats = Keys(doc, "hatDict");
        looks.glasses = Keys(doc, "glassesDict");
    } catch (const std::exception& e) {
        LOG().warn("Unreadable catalogue at {}: {}", path.string(), e.what());
        // Discards the ids gathered so far, so a failure halfway does not yield a partial
        // catalogue.
        return {};
    }
    return looks;
}

MessageEncoder::Look CatalogueLooks::Random(std::mt19937_64& rng) const {
    MessageEncoder::Look look;
    look.skin = Pick<std::int16_t>(skins, rng, 0);
    look.eyes = Pick<std::int16_t>(eyes, rng, 0);
    look.mouth = Pick<std::int16_t>(mouths, rng, 0);
    // Most bots go bare-headed and without glasses; a few dress up.
    look.hat = std::uniform_int_distribution<int>(0, 2)(rng) == 0 ? Pick<std::int16_t>(hats, rng, 0) : 0;
    look.glasses = std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? Pick<std::int16_t>(glasses, rng, 0) : 0;
    return look;
}

bool CatalogueLooks::HasSkin(std::int16_t id) const { return std::find(skins.begin(), skins.end(), id) != skins.end(); }

}  // namespace zq::server
