/*
 * Builds the small inputs the mesh tests need and decodes their output. Atlas regions and the
 * parsed catalogue share one texture: the former use its upper two rows of 16 texels, the latter
 * the rows from y = 32. InspectQuad turns four vertices back into a placement, and PortionIdAt
 * packs a position into a portion id.
 */
#include "RenderFixture.h"

#include <cmath>
#include <string>
#include <unordered_map>

#include "assets/AssetsRegistry.h"

namespace zq::test {
namespace {

// The region is given the texture's address, so the texture must outlive it.
RegionPtr At(const std::string& name, const Texture& atlas, int x, int y) {
    return std::make_shared<Region>(name, &atlas, x, y, 16, 16, 0.0f, 0.0f, 0, 0);
}

std::shared_ptr<const std::vector<RegionPtr>> Array(std::initializer_list<RegionPtr> regions) {
    return std::make_shared<const std::vector<RegionPtr>>(regions);
}

}  // namespace

Atlas::Atlas() {
    texture.Fill({255, 255, 255, 255});
    base = At("base", texture, 0, 0);
    glow = At("glow", texture, 16, 0);
    eyes = At("eyes", texture, 32, 0);
    mouth = At("mouth", texture, 48, 0);
    magnet = At("magnet", texture, 0, 16);
    velocity = At("velocity", texture, 16, 16);
    flexA = At("flexA", texture, 32, 16);
    flexB = At("flexB", texture, 48, 16);
}

WormLookResources Atlas::Look() const {
    WormLookResources look;
    look.skinBaseRegions = Array({base});
    look.skinGlowRegions = Array({glow});
    look.eyesRegions = Array({eyes});
    look.mouthRegions = Array({mouth});
    // An empty array rather than a null pointer: the worm simply has no hat quads, and likewise no
    // glasses.
    look.hatRegions = Array({});
    look.glassesRegions = Array({});
    return look;
}

std::shared_ptr<AssetsResources> SmallResources(const Texture& atlas) {
    // Only portion skin 0 is listed, so any other id, such as 80, falls back to portionUnknown
    // with regions of its own.
    const std::string json = R"({"revision":7,
      "textureDict":{"atlas":{"relativePath":"a.png","fileSize":0,"sha256":"00"}},
      "colorDict":{"white":"ffffff"},
      "textDict":{},
      "regionDict":{"pb":{"texture":"atlas","x":0,"y":32,"w":16,"h":16},
                    "pg":{"texture":"atlas","x":16,"y":32,"w":16,"h":16},
                    "ub":{"texture":"atlas","x":32,"y":32,"w":16,"h":16},
                    "ug":{"texture":"atlas","x":48,"y":32,"w":16,"h":16},
                    "tg":{"texture":"atlas","x":0,"y":48,"w":16,"h":16}},
      "teamDict":{"1":{"title":"reds","skin":{"prime":"white","glow":["ug"]},"portion":{"glow":"tg"}},
                  "2":{"title":"blues","skin":{"prime":"white","glow":[]},"portion":{"glow":"tg"}}},
      "eyesUnknown":{"base":[{"region":"pb"}]},"eyesDict":{},"eyesVariantArray":[],
      "mouthUnknown":{"base":[{"region":"pb"}]},"mouthDict":{},"mouthVariantArray":[],
      "hatUnknown":{"base":[{"region":"pb"}]},"hatDict":{},"hatVariantArray":[],
      "glassesUnknown":{"base":[{"region":"pb"}]},"glassesDict":{},"glassesVariantArray":[],
      "skinGroupArrayDict":[],
      "skinUnknown":{"id":0,"prime":"white","base":["pb"],"glow":["pg"]},
      "skinArrayDict":[],
      "portionUnknown":{"base":"ub","glow":"ug"},
      "portionDict":{"0":{"base":"pb","glow":"pg"}},
      "abilityUnknown":{"base":"pb"},"abilityDict":{}})";
    const AssetsRegistry registry = AssetsRegistry::Parse(json);
    std::unordered_map<std::string, RegionPtr> dict;
    std::vector<RegionPtr> all;
    for (const auto& [id, descriptor] : *registry.regionDict) {
        // Every region is bound to the caller's texture; the catalogue's texture name only goes
        // into the region name, as in "atlas:pb", and its image path is not used here.
        auto region = Region::NewFromDescriptor(descriptor.texture + ":" + id, &atlas, descriptor);
        dict.emplace(id, region);
        all.push_back(region);
    }
    return AssetsResources::NewFromRegistry(registry, dict, {}, std::move(all));
}

void ShapeWorm(Worm& worm, const std::vector<Vector2>& points, float weight) {
    worm.SetWeight(weight);
    std::size_t next = 0;
    // The callback hands out one point per call without a bounds check, so it must not be called
    // more than points.size() times, nor after this function returns.
    worm.SetPoints([&] { return points[next++]; }, static_cast<int>(points.size()));
}

std::vector<Vector2> StraightLine(int count, Vector2 head, Vector2 step) {
    std::vector<Vector2> points;
    // Each point is computed from the head, so rounding errors do not add up along the line. Four
    // points from {0, 0} with step {1, 0} lie at x = 0, 1, 2 and 3.
    for (int i = 0; i < count; ++i) points.push_back(head + step * static_cast<float>(i));
    return points;
}

QuadInfo InspectQuad(std::span<const Vertex> v, int q, const Region& region) {
    // Quad q owns vertices 4q to 4q + 3; the caller must keep q inside the buffer.
    const Vertex* p = v.data() + 4 * q;
    QuadInfo info{};
    // An unused slot has zero alpha and two opposite corners at the origin. A fully transparent
    // quad placed elsewhere therefore does not count as empty.
    info.empty = p[0].tint.a == 0 && p[0].posX == 0 && p[0].posY == 0 && p[2].posX == 0 && p[2].posY == 0;
    info.centre = {(p[0].posX + p[1].posX + p[2].posX + p[3].posX) / 4, (p[0].posY + p[1].posY + p[2].posY + p[3].posY) / 4};
    info.tx0 = p[0].tcU;
    info.opacity = p[0].tint.a;
    // Vertices 0 and 3 differ by (vx1 - vx0) s.
    const Vector2 along{p[3].posX - p[0].posX, p[3].posY - p[0].posY};
    // Dividing by the region's own width leaves the length of the scale vector, so this value is
    // right only for the region the quad was drawn with.
    info.scaleLength = along.Length() / (region.vx1 - region.vx0);
    info.angle = std::atan2(along.y, along.x);
    return info;
}

std::int32_t PortionIdAt(Vector2 p, float worldRadius) {
    // The id's grid spans 1.02 world radii to each side of the centre, so points on the arena's
    // edge still fit.
    const float r = worldRadius * 1.02f;
    // Maps -r to 0, the centre to 32768 and +r to 65536, which the mask wraps to 0; x must
    // therefore stay below r. Rounding shifts a position by up to r / 65536, so tests compare
    // centres with a tolerance.
    const auto u = static_cast<std::uint32_t>(std::lround((p.x / r + 1.0f) * 32768.0f)) & 0xFFFFu;
    const auto v = static_cast<std::uint32_t>(std::lround((p.y / r + 1.0f) * 32768.0f)) & 0xFFFFu;
    // y takes the high 16 bits and x the low ones. The centre gives 0x80008000, so ids from the
    // upper half of the y range are negative.
    return static_cast<std::int32_t>((v << 16) | u);
}

}  // namespace zq::test
