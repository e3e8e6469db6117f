#include "render/PortionsClusterMeshManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/QuadShape.h"
#include "render/SortingLayers.h"
#include "render/WormMeshManager.h"
#include "session/Portion.h"
#include "shell/Logger.h"

namespace zq {
namespace {

static const Logger& LOG = Logger::GetLogger("PortionsClusterMeshManager");

// cos and sin of a food wobble angle (|a| <= 0.3): the series to the seventh power is exact to
// float rounding there, at a fraction of the cost of the library calls.
inline Vector2 SmallAngleCosSin(float a) {
    const float a2 = a * a;
    const float c = 1.0f + a2 * (-0.5f + a2 * (1.0f / 24.0f + a2 * (-1.0f / 720.0f)));
    const float s = a * (1.0f + a2 * (-1.0f / 6.0f + a2 * (1.0f / 120.0f + a2 * (-1.0f / 5040.0f))));
    return {c, s};
}

constexpr int PREFETCH_AHEAD = 8;

// The shape of the last region and opacity asked for. The opacity is kept as a whole word: a
// byte stored and read back wider stalls the loop on every portion.
class CachedShape {
public:
    [[gnu::always_inline]] const QuadShape& For(const Region* region, std::uint32_t opacity) {
        if (region != region_ || opacity != opacity_) [[unlikely]]
            Make(region, opacity);
        return shape_;
    }

private:
    [[gnu::noinline]] void Make(const Region* region, std::uint32_t opacity) {
        shape_ = QuadShape(region, static_cast<std::uint8_t>(opacity));
        region_ = region;
        opacity_ = opacity;
    }

    QuadShape shape_;
    const Region* region_ = nullptr;
    // Past any byte: the first call always makes a shape.
    std::uint32_t opacity_ = 256;
};

}  // namespace

PortionsClusterMeshManager::PortionsClusterMeshManager(Context context)
    : context_(std::move(context)), meshRenderer(context_.drawList) {
    portionBaseMaterial = context_.portionBaseMaterial ? context_.portionBaseMaterial->Clone()
                                                       : std::make_unique<Material>("Sprites/Tinted", BlendMode::Alpha);
    portionGlowMaterial = context_.portionGlowMaterial ? context_.portionGlowMaterial->Clone()
                                                       : std::make_unique<Material>("Sprites/Tinted", BlendMode::Alpha);
    meshRenderer.SetSorting(SortingLayers::FOOD, 0);
    meshRenderer.SetEnabled(true);
    mesh.SetSubMeshCount(2);
    meshRenderer.SetMaterials({portionGlowMaterial.get(), portionBaseMaterial.get()});
    mesh.SetBounds({});
    meshRenderer.SetMesh(&mesh);
    ResizeBuffers(MIN_BUFFER_QUADS_CAPACITY);
}

std::uint8_t PortionsClusterMeshManager::ColorComponentToByte(float x) { return WormMeshManager::ColorComponentToByte(x); }

std::int16_t PortionsClusterMeshManager::PortionIdToSortingOrder(std::int32_t id) {
    // Fibonacci hashing: neighbouring ids (neighbouring places) get unrelated keys, so food
    // that overlaps is layered at random but the same way every frame.
    const std::uint32_t h = static_cast<std::uint32_t>(id) * 2654435761u;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(h >> 16));
}

void PortionsClusterMeshManager::ResizeBuffers(int quadsCount) {
    quadsCount = std::clamp(quadsCount, MIN_BUFFER_QUADS_CAPACITY, MAX_BUFFER_QUADS_CAPACITY);
    indices_.resize(static_cast<std::size_t>(quadsCount) * 6);
    Mesh::FillQuadIndices(indices_);
    mesh.SetIndexBufferParams(static_cast<int>(indices_.size()));
    mesh.SetIndexBufferData(indices_, 0, 0, static_cast<int>(indices_.size()), DONT_EVERYTHING);
    mesh.SetVertexBufferParams(4 * quadsCount);
    mesh.SetSubMesh(0, {}, DONT_EVERYTHING);
    mesh.SetSubMesh(1, {}, DONT_EVERYTHING);
    bufferQuadsCapacity = quadsCount;
}

void PortionsClusterMeshManager::AddPortion(const Portion& portion) {
    const auto& config = portion.GetConfig();
    std::shared_ptr<const AssetsResources> resources = context_.currentResources ? context_.currentResources() : nullptr;
    if (!resources) resources = AssetsResources::NewEmpty();
    const auto& skin = resources->GetPortionSkinById(config.skin);
    Entry entry;
    entry.portion = &portion;
    entry.baseRegion = skin.baseRegion;
    entry.glowRegion = skin.glowRegion;
    const GameMode mode = context_.gameMode ? context_.gameMode() : GameMode::ARENA;
    if (mode == GameMode::TEAM2 && config.team != 0) {
        const auto& team = resources->GetTeamSkinById(config.team);
        if (team.worm.glowRegion && !team.worm.glowRegion->empty()) entry.glowRegion = team.portion.glowRegion;
    }
    entry.sortingOrder = PortionIdToSortingOrder(config.id);
    entry.isPowerUp = portion.IsPowerUp();
    // A second registration of an id replaces the first, so no entry outlives its portion.
    portionIdToEntryDict.insert_or_assign(config.id, std::move(entry));
    entryDictChanged = true;
}

void PortionsClusterMeshManager::RemovePortion(const Portion& portion) {
    auto it = portionIdToEntryDict.find(portion.GetConfig().id);
    // Only the portion that holds the entry may remove it (a replacement keeps its own).
    if (it == portionIdToEntryDict.end() || it->second.portion != &portion) return;
    portionIdToEntryDict.erase(it);
    entryDictChanged = true;
}

void PortionsClusterMeshManager::Clear() {
    ResizeBuffers(MIN_BUFFER_QUADS_CAPACITY);
    portionIdToEntryDict.clear();
    sortedEntryList.clear();
    entryDictChanged = false;
    lastDrawn_ = 0;
}

void PortionsClusterMeshManager::UpdateMesh(const Rect& view) {
    if (entryDictChanged) {
        sortedEntryList.clear();
        for (const auto& [id, entry] : portionIdToEntryDict) {
            DrawnEntry d;
            d.portion = entry.portion;
            d.baseRegion = entry.baseRegion.get();
            d.glowRegion = entry.glowRegion.get();
            d.sortingOrder = entry.sortingOrder;
            d.isPowerUp = entry.isPowerUp;
            // A power-up's glow is brighter, smaller and swings wider; its base never turns.
            d.glowOpacityFactor = entry.isPowerUp ? 0.8f : 0.3f;
            d.glowRadiusFactor = entry.isPowerUp ? 0.6f : 1.0f;
            d.glowAngleFactor = entry.isPowerUp ? -0.3f : -0.2f;
            d.baseAngleFactor = entry.isPowerUp ? 0.0f : 0.1f;
            d.spinPhase = d.glowPhase = std::numeric_limits<float>::quiet_NaN();  // computed below
            sortedEntryList.push_back(d);
        }
        std::sort(sortedEntryList.begin(), sortedEntryList.end(),
                  [](const DrawnEntry& a, const DrawnEntry& b) { return a.sortingOrder < b.sortingOrder; });
        entryDictChanged = false;
    }
    if (!sortedEntryList.empty()) {
        // One texture per material: the first entry whose region still has its atlas.
        const Texture* base = nullptr;
        const Texture* glow = nullptr;
        for (const DrawnEntry& e : sortedEntryList) {
            if (!base && e.baseRegion && e.baseRegion->atlas) base = e.baseRegion->atlas;
            if (!glow && e.glowRegion && e.glowRegion->atlas) glow = e.glowRegion->atlas;
            if (base && glow) break;
        }
        portionBaseMaterial->SetMainTexture(base);
        portionGlowMaterial->SetMainTexture(glow);
    }
    const int count = static_cast<int>(sortedEntryList.size());
    if (2 * count > bufferQuadsCapacity) ResizeBuffers(std::max(MIN_BUFFER_QUADS_CAPACITY, 2 * count));
    const int H = bufferQuadsCapacity / 2;
    if (count > H && !overflowWarned_) {
        LOG.Warn("More portions than 16-bit indices can draw; drawing the first " + std::to_string(H));
        overflowWarned_ = true;
    }
    const float t = context_.clock ? context_.clock->TimeSec() : 0.0f;
    // cos(phase + 5t) = cos(phase) cos(5t) - sin(phase) sin(5t): one pair of calls per frame.
    const float frameCos = std::cos(5.0f * t), frameSin = std::sin(5.0f * t);
    vertexData_ = mesh.MapVertices().data();
    // With the camera known, the output pixels are written beside the vertices.
    float* pixels = nullptr;
    QuadShape::PixelMap pixelMap;
    if (context_.camera) {
        const Vector2 scale = context_.camera->Scale(), offset = context_.camera->Offset();
        pixelMap = QuadShape::PixelMap(scale, offset);
        pixels = mesh.MapPixelPositions(scale, offset);
    }
    // Nearly every portion shares one region and, once grown in, one opacity: a shape is made
    // again only when either changes from the portion before.
    CachedShape glowShape, baseShape;
    const DrawnEntry* const entries = sortedEntryList.data();
    int j = 0;
    for (int n = 0; n < count; ++n) {
        if (j >= H) break;
        // The portions live apart on the heap, in no particular order: fetch a few ahead.
        if (n + PREFETCH_AHEAD < count) {
            const auto* ahead = reinterpret_cast<const char*>(entries[n + PREFETCH_AHEAD].portion);
            // Every line of it: the values read here may straddle two.
            for (std::size_t line = 0; line < sizeof(Portion); line += 64) __builtin_prefetch(ahead + line);
            __builtin_prefetch(ahead + sizeof(Portion) - 1);
        }
        DrawnEntry& e = sortedEntryList[static_cast<std::size_t>(n)];
        const Portion& portion = *e.portion;
        const Vector2 pos = portion.GetDrawnPosition();
        const float r = portion.GetBoundingRadius();
        if (!(view.xMin() < pos.x + r && pos.x - r < view.xMin() + view.width && view.yMin() < pos.y + r &&
              pos.y - r < view.yMin() + view.height)) {
            continue;
        }
        const float o = portion.GetDrawnOpacity();
        const std::uint32_t baseOpacity = ColorComponentToByte(o);
        const std::uint32_t glowOpacity = ColorComponentToByte(o * o * e.glowOpacityFactor);
        if (!(e.glowPhase == portion.GetGlowPhase())) {
            e.glowPhase = portion.GetGlowPhase();
            e.glowCos = std::cos(e.glowPhase);
            e.glowSin = std::sin(e.glowPhase);
        }
        if (!(e.spinPhase == portion.GetSpinPhase())) {
            e.spinPhase = portion.GetSpinPhase();
            e.spinCos = std::cos(e.spinPhase);
            e.spinSin = std::sin(e.spinPhase);
        }
        float glowRadius = portion.GetDrawnGlowRadius() * (1.0f + 0.3f * (e.glowCos * frameCos - e.glowSin * frameSin));
        glowRadius *= e.glowRadiusFactor;
        const float c = e.spinCos * frameCos - e.spinSin * frameSin;
        // Both quads share the position lanes.
        const QuadShape::Float4 at = QuadShape::Lanes(pos);
        glowShape.For(e.glowRegion, glowOpacity)
            .Write(vertexData_ + 4 * j, pixels ? pixels + 8 * j : nullptr, pixelMap, at,
                   glowRadius * SmallAngleCosSin(e.glowAngleFactor * c));
        baseShape.For(e.baseRegion, baseOpacity)
            .Write(vertexData_ + 4 * (H + j), pixels ? pixels + 8 * (H + j) : nullptr, pixelMap, at,
                   portion.GetDrawnBaseRadius() * SmallAngleCosSin(e.baseAngleFactor * c));
        ++j;
    }
    mesh.UnmapVertices(8 * j);
    vertexData_ = nullptr;
    mesh.SetSubMesh(0, {0, 6 * j, 0, 4 * j}, DONT_EVERYTHING);
    mesh.SetSubMesh(1, {6 * H, 6 * j, 4 * H, 4 * j}, DONT_EVERYTHING);
    mesh.SetBounds(view);
    lastDrawn_ = j;
}

}  // namespace zq
