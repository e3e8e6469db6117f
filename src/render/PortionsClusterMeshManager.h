#pragma once
// Draws every food portion with one shared mesh: a glow quad and a base quad per portion that
// overlaps the view, glows in the first half of the buffers and bases in the second, so all
// glows are drawn before all bases in two draw calls whatever the count.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "assets/AssetsResources.h"
#include "assets/Region.h"
#include "render/QuadShape.h"
#include "runtime/Color.h"
#include "runtime/FrameClock.h"
#include "runtime/Rect.h"
#include "runtime/Vector2.h"
#include "runtime/gfx/Camera.h"
#include "runtime/gfx/Material.h"
#include "runtime/gfx/Mesh.h"
#include "runtime/gfx/MeshRenderer.h"
#include "runtime/gfx/Vertex.h"
#include "session/IPortionsClusterMeshManager.h"
#include "shell/GameTypes.h"

namespace zq {

class Portion;

class PortionsClusterMeshManager final : public IPortionsClusterMeshManager {
public:
    static constexpr int MIN_BUFFER_QUADS_CAPACITY = 64;
    // 16-bit indices reach 65536 vertices: 16384 quads, 8192 portions.
    static constexpr int MAX_BUFFER_QUADS_CAPACITY = 16384;
    static constexpr std::uint32_t DONT_EVERYTHING = Mesh::DONT_EVERYTHING;

    using PortionVertex = Vertex;

    struct Entry {
        const Portion* portion = nullptr;
        std::int16_t sortingOrder = 0;
        RegionPtr baseRegion;
        RegionPtr glowRegion;
        bool isPowerUp = false;
    };

    // What the scene hands over; everything pointed to outlives the manager.
    struct Context {
        WorldDrawList* drawList = nullptr;
        const FrameClock* clock = nullptr;
        // The camera the mesh is drawn with, when known before it is built (see WormMeshManager).
        const Camera* camera = nullptr;
        // Templates of the two materials (cloned); null uses alpha-blended defaults.
        const Material* portionBaseMaterial = nullptr;
        const Material* portionGlowMaterial = nullptr;
        std::function<std::shared_ptr<const AssetsResources>()> currentResources;
        std::function<GameMode()> gameMode;
    };

    explicit PortionsClusterMeshManager(Context context);

    void AddPortion(const Portion& portion) override;
    void RemovePortion(const Portion& portion) override;
    void Clear() override;
    void UpdateMesh(const Rect& viewBorder) override;

    static std::uint8_t ColorComponentToByte(float x);
    static std::int16_t PortionIdToSortingOrder(std::int32_t id);

    // Inspection, for tests and benchmarks.
    const Mesh& GetMesh() const { return mesh; }
    const MeshRenderer& GetMeshRenderer() const { return meshRenderer; }
    const Material& GetBaseMaterial() const { return *portionBaseMaterial; }
    const Material& GetGlowMaterial() const { return *portionGlowMaterial; }
    int GetBufferQuadsCapacity() const { return bufferQuadsCapacity; }
    int GetEntryCount() const { return static_cast<int>(portionIdToEntryDict.size()); }
    // Portions drawn by the last UpdateMesh.
    int GetDrawnCount() const { return lastDrawn_; }
    std::span<const PortionVertex> GetVertexData() const { return mesh.Vertices(); }

private:
    // What a frame reads of one entry, packed in draw order; the regions are held by the entry.
    // The cosine and sine of the portion's phases are kept so a frame turns them by the
    // frame's time with two multiplications instead of a library call per portion.
    // The factors that set a portion's kind (plain or power-up) apart.
    struct Look;
    static const Look LOOKS[2];
    struct DrawnEntry {
        const Portion* portion = nullptr;
        const Region* baseRegion = nullptr;
        const Region* glowRegion = nullptr;
        // The factors of the portion's kind (plain or power-up).
        const Look* look = nullptr;
        // (glow, spin) in each: the phases the cosines and sines are of.
        float phases[2] = {0.0f, 0.0f}, cosines[2] = {1.0f, 1.0f}, sines[2] = {0.0f, 0.0f};
        std::int16_t sortingOrder = 0;
        bool isPowerUp = false;
    };

    // Writes the quads of the entries in view from slot 0 on; returns how many portions it drew.
    template <bool WithPixels>
    int WriteQuads(const Rect& view, float* pixels, const QuadShape::PixelMap& pixelMap, float frameCos, float frameSin);

    void ResizeBuffers(int quadsCount);

    Context context_;
    std::unique_ptr<Material> portionBaseMaterial, portionGlowMaterial;
    MeshRenderer meshRenderer;
    Mesh mesh{"Portions Cluster Mesh"};
    // The mesh's own vertex buffer while UpdateMesh writes it.
    PortionVertex* vertexData_ = nullptr;
    int bufferQuadsCapacity = 0;
    std::unordered_map<std::int32_t, Entry> portionIdToEntryDict;
    bool entryDictChanged = false;
    std::vector<DrawnEntry> sortedEntryList;
    std::vector<std::uint16_t> indices_;
    int lastDrawn_ = 0;
    bool overflowWarned_ = false;
};

}  // namespace zq
