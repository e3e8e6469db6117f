#pragma once
// What each catalogue item costs, read from the served registry.json.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace zq::server {

class PriceList {
public:
    struct Item {
        std::int64_t price = 0;
        bool buyable = true;
    };
    // A missing or unreadable file gives an empty list (nothing can be bought).
    static PriceList Load(const std::filesystem::path& registryJson);

    // `type` is "SKIN", "EYES", "MOUTH", "GLASSES" or "HAT".
    std::optional<Item> Find(const std::string& type, std::int16_t id) const;
    void Set(const std::string& type, std::int16_t id, Item item) { items_[{type, id}] = item; }

private:
    std::map<std::pair<std::string, std::int16_t>, Item> items_;
};

}  // namespace zq::server
