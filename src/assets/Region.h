#pragma once
// A rectangle of a texture atlas with its placement frame, ready-made quad corners (in units of
// half the frame width around the frame centre, y up) and texture coordinates, plus a sprite
// made on first use. Regions are shared by pointer and owned by whoever built them (the
// resources of one catalogue, or the assets manager for its built-in ones).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "assets/AssetSprite.h"

namespace zq {

class Texture;

class Region {
public:
    // One catalogue rectangle as the registry gives it.
    struct Descriptor {
        std::string texture;
        std::int32_t x = 0, y = 0, w = 0, h = 0;
        float px = 0.0f, py = 0.0f;
        std::int32_t pw = 0, ph = 0;
    };

    Region(std::string name, const Texture* atlas, std::int32_t x, std::int32_t y, std::int32_t w,
           std::int32_t h, float px, float py, std::int32_t pw, std::int32_t ph);

    static std::shared_ptr<Region> NewFromDescriptor(std::string name, const Texture* atlas,
                                                     const Descriptor& registryRegion);
    static std::shared_ptr<Region> NewEmpty();
    // The one process-wide empty region that stands in wherever a look has nothing to draw.
    static const std::shared_ptr<Region>& Zero();

    static float Or(float val, float def) { return val != 0.0f ? val : def; }
    static std::int32_t Or(std::int32_t val, std::int32_t def) { return val != 0 ? val : def; }

    const Texture* GetAtlas() const { return atlas; }
    // Made on the first call when there is an atlas; nullptr without one. The pointer stays valid
    // until Dispose.
    const AssetSprite* GetSprite();
    // Drops the sprite and forgets the atlas, so a stale region draws nothing.
    void Dispose();
    bool IsEmpty() const { return atlas == nullptr; }

    std::string name;
    const Texture* atlas = nullptr;
    std::optional<AssetSprite> sprite;
    bool isSpriteInitialized = false;
    std::int32_t x_orig = 0, y_orig = 0, w_orig = 0, h_orig = 0;
    float x = 0, y = 0, w = 0, h = 0;
    float px = 0, py = 0;
    std::int32_t ps = 1;
    float vx0 = 0, vx1 = 0, vy0 = 0, vy1 = 0;
    float tx0 = 0, tx1 = 1, ty0 = 1, ty1 = 0;
};

using RegionPtr = std::shared_ptr<Region>;

}  // namespace zq
