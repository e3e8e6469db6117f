#pragma once
// The item ids of the served catalogue, so that bots wear things the clients can draw.

#include "server/MessageEncoder.h"

#include <filesystem>
#include <random>
#include <vector>

namespace zq::server {

class CatalogueLooks {
public:
    // Reads the ids from a registry.json; a missing or unreadable file gives the default look only.
    static CatalogueLooks Load(const std::filesystem::path& registryJson);

    MessageEncoder::Look Random(std::mt19937_64& rng) const;
    bool HasSkin(std::int16_t id) const;

    std::vector<std::int16_t> skins, eyes, mouths, hats, glasses;
};

}  // namespace zq::server
