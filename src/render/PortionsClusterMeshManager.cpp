#include "render/PortionsClusterMeshManager.h"

#include <algorithm>
#include <cmath>

#include "render/WormMeshManager.h"
#include "runtime/gfx/SortingLayers.h"
#include "session/Portion.h"
#include "shell/Logger.h"

namespace zq {
namespace {

static const Logger& LOG = Logger::GetLogger("PortionsClusterMeshManager");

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
    vertexData.assign(static_cast<std::size_t>(quadsCount) * 4, PortionVertex{});
    indices_.resize(static_cast<std::size_t>(quadsCount) * 6);
    Mesh::FillQuadIndices(indices_);
    mesh.SetIndexBufferParams(static_cast<int>(indices_.size()));
    mesh.SetIndexBufferData(indices_, 0, 0, static_cast<int>(indices_.size()), DONT_EVERYTHING);
    mesh.SetVertexBufferParams(static_cast<int>(vertexData.size()));
    mesh.SetVertexBufferData(vertexData, 0, 0, static_cast<int>(vertexData.size()), DONT_EVERYTHING);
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

void PortionsClusterMeshManager::SetQuadVertexData(int q, Vector2 p, Vector2 s, std::uint8_t a, const Region* region) {
    WormMeshManager::WriteQuadVertices(vertexData.data() + 4 * q, p, s, a, region);
}

void PortionsClusterMeshManager::UpdateMesh(const Rect& view) {
    if (entryDictChanged) {
        sortedEntryList.clear();
        for (const auto& [id, entry] : portionIdToEntryDict) sortedEntryList.push_back(&entry);
        std::sort(sortedEntryList.begin(), sortedEntryList.end(),
                  [](const Entry* a, const Entry* b) { return a->sortingOrder < b->sortingOrder; });
        entryDictChanged = false;
    }
    if (!sortedEntryList.empty()) {
        // One texture per material: the first entry whose region still has its atlas.
        const Texture* base = nullptr;
        const Texture* glow = nullptr;
        for (const Entry* e : sortedEntryList) {
            if (!base && e->baseRegion && e->baseRegion->atlas) base = e->baseRegion->atlas;
            if (!glow && e->glowRegion && e->glowRegion->atlas) glow = e->glowRegion->atlas;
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
    int j = 0;
    for (const Entry* e : sortedEntryList) {
        if (j >= H) break;
        const Portion& portion = *e->portion;
        const Vector2 pos = portion.GetDrawnPosition();
        const float r = portion.GetBoundingRadius();
        if (!(view.xMin() < pos.x + r && pos.x - r < view.xMin() + view.width && view.yMin() < pos.y + r &&
              pos.y - r < view.yMin() + view.height)) {
            continue;
        }
        const float o = portion.GetDrawnOpacity();
        const std::uint8_t baseOpacity = ColorComponentToByte(o);
        const std::uint8_t glowOpacity = ColorComponentToByte(o * o * (e->isPowerUp ? 0.8f : 0.3f));
        float glowRadius = portion.GetDrawnGlowRadius() * (1.0f + 0.3f * std::cos(portion.GetGlowPhase() + 5.0f * t));
        if (e->isPowerUp) glowRadius *= 0.6f;
        const float c = std::cos(portion.GetSpinPhase() + 5.0f * t);
        const float glowAngle = e->isPowerUp ? -0.3f * c : -0.2f * c;
        const float baseAngle = e->isPowerUp ? 0.0f : 0.1f * c;
        SetQuadVertexData(j, pos, glowRadius * Vector2{std::cos(glowAngle), std::sin(glowAngle)}, glowOpacity,
                          e->glowRegion.get());
        SetQuadVertexData(H + j, pos,
                          portion.GetDrawnBaseRadius() * Vector2{std::cos(baseAngle), std::sin(baseAngle)},
                          baseOpacity, e->baseRegion.get());
        ++j;
    }
    mesh.SetVertexBufferData(vertexData, 0, 0, 4 * j, DONT_EVERYTHING);
    mesh.SetVertexBufferData(vertexData, 4 * H, 4 * H, 4 * j, DONT_EVERYTHING);
    mesh.SetSubMesh(0, {0, 6 * j, 0, 4 * j}, DONT_EVERYTHING);
    mesh.SetSubMesh(1, {6 * H, 6 * j, 4 * H, 4 * j}, DONT_EVERYTHING);
    mesh.SetBounds(view);
    lastDrawn_ = j;
}

}  // namespace zq
