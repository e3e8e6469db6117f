#pragma once
// A small world for the mesh builders: an engine on a virtual clock, a 64 x 64 atlas with
// regions on known texels, and look resources built from a hand-written catalogue.
#include <memory>
#include <span>

#include "assets/AssetsResources.h"
#include "assets/Region.h"
#include "assets/WormLookResources.h"
#include "render/PortionsClusterMeshManager.h"
#include "render/WormMeshManager.h"
#include "runtime/FrameLoop.h"
#include "runtime/VirtualFrameClock.h"
#include "runtime/gfx/Texture.h"
#include "runtime/gfx/WorldDrawList.h"
#include "session/Engine.h"
#include "shell/Scheduler.h"

namespace zq::test {

// Regions on the atlas: each 16 x 16 texels, centred in its frame, so a quad's centre is the
// point it was placed at. Their first texture coordinate tells them apart.
struct Atlas {
    Atlas();
    Texture texture{64, 64};
    RegionPtr base, glow, eyes, mouth, magnet, velocity, flexA, flexB;
    WormMeshManager::AbilityRegions Abilities() const { return {magnet, velocity, flexA, flexB}; }
    WormLookResources Look() const;  // body base/glow, eyes and mouth, no hat or glasses
};

// Resources of a small catalogue drawn on `atlas`: portion skin 0 and the unknown fallback
// (used by power-ups); team 1 has a worm glow and team 2 none, both with the portion glow "tg".
std::shared_ptr<AssetsResources> SmallResources(const Texture& atlas);

// A worm along `points` (head first) with the weight's radius.
void ShapeWorm(Worm& worm, const std::vector<Vector2>& points, float weight = 1.0f);
std::vector<Vector2> StraightLine(int count, Vector2 head, Vector2 step);

struct QuadInfo {
    bool empty;
    Vector2 centre;
    float tx0;
    std::uint8_t opacity;
    float scaleLength;  // |s|: the quad's x extent divided by the region's vx1 - vx0
    float angle;        // direction of s, radians
};
QuadInfo InspectQuad(std::span<const Vertex> vertices, int quad, const Region& region);

// The id that places a portion at `p` in an arena of `worldRadius`.
std::int32_t PortionIdAt(Vector2 p, float worldRadius);

}  // namespace zq::test
