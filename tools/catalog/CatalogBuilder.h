#pragma once
// Builds the practice catalogue (atlases, regions, registry) and the client's built-in pictures.

#include "Canvas.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zq::tools {

class CatalogBuilder {
public:
    static constexpr int REVISION = 7;

    explicit CatalogBuilder(std::filesystem::path outDir);

    // Writes catalog/dynamic/assets/{revision.json, registry.json, textures/*.png} and
    // builtin/{wear_ability_atlas.png, default_regions_atlas.png, guest_avatar.png}.
    void Build();

private:
    struct Atlas {
        std::string id;
        Canvas canvas;
        int cursorX = 0, cursorY = 0, rowHeight = 0;
    };
    struct Placed {
        int x, y;
    };

    Atlas& NewAtlas(const std::string& id, int w, int h);
    // Reserves a w x h box on the atlas and records a region for it; returns its position.
    Placed AddRegion(Atlas& atlas, const std::string& regionId, int w, int h, float px = 0, float py = 0, int pw = 0,
                     int ph = 0);

    void BuildSkins();
    void BuildWear();
    void BuildPortions();
    void BuildAbilities();
    void BuildTeams();
    void BuildTexts();
    void WriteCatalog();
    void WriteBuiltins();

    static void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
    static std::string Sha256Hex(const std::vector<std::uint8_t>& bytes);
    std::string AddColor(const std::string& id, const Rgba& c);
    nlohmann::ordered_json Lang(const std::string& en, const std::string& fr, const std::string& de,
                                const std::string& ru, const std::string& es, const std::string& uk) const;

    std::filesystem::path outDir;
    std::vector<std::unique_ptr<Atlas>> atlases;
    nlohmann::ordered_json registry;
    nlohmann::ordered_json regionDict = nlohmann::ordered_json::object();
    nlohmann::ordered_json colorDict = nlohmann::ordered_json::object();
    nlohmann::ordered_json textDict = nlohmann::ordered_json::object();
};

}  // namespace zq::tools
