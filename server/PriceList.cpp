/*
 * Turns the catalogue's registry JSON into a map from type and id to a price and a buyable flag.
 * Load walks one array of skins and four dictionaries keyed by the id as text, passes each value
 * through ItemOf and stores what that accepts. Find then answers from the map alone, so a later
 * change to the file shows only after another Load.
 */
#include "server/PriceList.h"

#include "server/ServerLog.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <fstream>

namespace zq::server {

namespace {
spdlog::logger& LOG() { return ServerLog::Get("PriceList"); }

// Missing or wrongly typed fields keep the defaults, price 0 and buyable. A negative price rejects
// the entry, so Find has nothing for it.
std::optional<PriceList::Item> ItemOf(const nlohmann::json& v) {
    if (!v.is_object()) return std::nullopt;
    PriceList::Item item;
    if (v.contains("price") && v["price"].is_number_integer()) item.price = v["price"].get<std::int64_t>();
    if (v.contains("nonbuyable") && v["nonbuyable"].is_boolean()) item.buyable = !v["nonbuyable"].get<bool>();
    if (item.price < 0) return std::nullopt;
    return item;
}
}  // namespace

PriceList PriceList::Load(const std::filesystem::path& path) {
    PriceList list;
    std::ifstream in(path);
    if (!in) return list;
    try {
        const nlohmann::json doc = nlohmann::json::parse(in);
        if (doc.contains("skinArrayDict") && doc["skinArrayDict"].is_array()) {
            for (const auto& s : doc["skinArrayDict"]) {
                if (!s.contains("id") || !s["id"].is_number_integer()) continue;
                if (auto item = ItemOf(s)) list.Set("SKIN", s["id"].get<std::int16_t>(), *item);
            }
        }
        for (const auto& [key, type] : {std::pair{"eyesDict", "EYES"}, std::pair{"mouthDict", "MOUTH"},
                                        std::pair{"hatDict", "HAT"}, std::pair{"glassesDict", "GLASSES"}}) {
            if (!doc.contains(key) || !doc[key].is_object()) continue;
            for (const auto& [k, v] : doc[key].items()) {
                int id = 0;
                auto [p, ec] = std::from_chars(k.data(), k.data() + k.size(), id);
                // The whole key must be a number, so "12a" is skipped. The range test comes before
                // the cast to 16 bits, where 40000 would wrap to -25536.
                if (ec != std::errc() || p != k.data() + k.size() || id < -32768 || id > 32767) continue;
                if (auto item = ItemOf(v)) list.Set(type, static_cast<std::int16_t>(id), *item);
            }
        }
    } catch (const std::exception& e) {
        LOG().warn("Unreadable catalogue for prices at {}: {}", path.string(), e.what());
        // Drops whatever `list` held when the exception came, so prices are never half loaded.
        return {};
    }
    return list;
}

std::optional<PriceList::Item> PriceList::Find(const std::string& type, std::int16_t id) const {
    auto it = items_.find({type, id});
    if (it == items_.end()) return std::nullopt;
    return it->second;
}

}  // namespace zq::server
