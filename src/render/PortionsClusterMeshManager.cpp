#include "render/PortionsClusterMeshManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "render/QuadShape.h"
#include "render/SortingLayers.h"
#include "render/WormMeshManager.h"
#include "session/Portion.h"
#include "shell/Logger.h"

namespace zq {
namespace {

static const Logger& LOG = Logger::GetLogger("PortionsClusterMeshManager");

constexpr int PREFETCH_AHEAD = 8;

using Float4 = QuadShape::Float4;
using Int4 = std::int32_t __attribute__((vector_size(16)));

// cos and sin of a food wobble angle (|a| <= 0.3) for both quads at once, as (cos, sin, cos, sin)
// of (glow, glow, base, base) angles: the series to the seventh power, exact to float rounding
// there. The same float operations as the one-angle form, lane by lane.
[[gnu::always_inline]] inline Float4 SmallAngleCosSin(Float4 a) {
    constexpr Float4 ONE = {1.0f, 1.0f, 1.0f, 1.0f};
    constexpr Float4 K1 = {-0.5f, -1.0f / 6.0f, -0.5f, -1.0f / 6.0f};
    constexpr Float4 K2 = {1.0f / 24.0f, 1.0f / 120.0f, 1.0f / 24.0f, 1.0f / 120.0f};
    constexpr Float4 K3 = {-1.0f / 720.0f, -1.0f / 5040.0f, -1.0f / 720.0f, -1.0f / 5040.0f};
    // Lanes 1 and 3 (the sines) are multiplied by the angle, lanes 0 and 2 by exactly one.
    constexpr Int4 SINE = {0, -1, 0, -1};
    const Float4 a2 = a * a;
    const Float4 series = ONE + a2 * (K1 + a2 * (K2 + a2 * K3));
    const Float4 factor = reinterpret_cast<Float4>((reinterpret_cast<Int4>(a) & SINE) | (reinterpret_cast<Int4>(ONE) & ~SINE));
    return series * factor;
}

// Whether every lane of a comparison holds.
[[gnu::always_inline]] inline bool AllLanes(Int4 m) {
#if defined(__SSE__)
    return __builtin_ia32_movmskps(reinterpret_cast<Float4>(m)) == 0xF;
#else
    return (m[0] & m[1] & m[2] & m[3]) != 0;
#endif
}

// The lanes of `v` in the order given.
template <int A, int B, int C, int D>
[[gnu::always_inline]] inline Float4 Shuffle(Float4 v) {
#if defined(__clang__)
    return __builtin_shufflevector(v, v, A, B, C, D);
#else
    return __builtin_shuffle(v, Int4{A, B, C, D});
#endif
}

// Two floats in the low lanes.
[[gnu::always_inline]] inline Float4 Pair(const float (&v)[2]) { return Float4{v[0], v[1], 0.0f, 0.0f}; }

[[gnu::always_inline]] inline std::uint32_t BitsOf(float x) {
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// The shape of the last region and opacity asked for, keyed on the bits of what the opacity is
// made of: nearly every portion shares one region and, once grown in, one opacity, so the byte
// is worked out again only when either changes from the portion before. The shape before that
// is kept too: a power-up's glow or a fading portion among the others only switches between two.
// Keys are whole words: a byte stored and read back wider stalls the loop on every portion.
class CachedShape {
public:
    // `opacity` gives what the byte is made of; `key` the bits of what it was computed from.
    template <typename Opacity>
    [[gnu::always_inline]] const QuadShape& For(const Region* region, std::uint64_t key, Opacity opacity) {
        if (region != current_->region || key != current_->key) [[unlikely]]
            Switch(region, key, opacity);
        return current_->shape;
    }

private:
    struct Slot {
        // The empty shape is also what a null region makes, whatever the key.
        QuadShape shape;
        const Region* region = nullptr;
        std::uint64_t key = 0;
        // Past any byte: the first region always makes a shape.
        std::uint32_t byte = 256;
    };

    template <typename Opacity>
    [[gnu::noinline]] void Switch(const Region* region, std::uint64_t key, Opacity opacity) {
        Slot* other = current_ == &slots_[0] ? &slots_[1] : &slots_[0];
        if (region == other->region && key == other->key) {
            current_ = other;
            return;
        }
        const std::uint32_t byte = PortionsClusterMeshManager::ColorComponentToByte(opacity());
        if (region == current_->region && byte == current_->byte) {
            current_->key = key;
            return;
        }
        if (region != other->region || byte != other->byte) other->shape = QuadShape(region, static_cast<std::uint8_t>(byte));
        other->region = region;
        other->key = key;
        other->byte = byte;
        current_ = other;
    }

    Slot slots_[2];
    Slot* current_ = &slots_[0];
};

}  // namespace

// A power-up's glow is brighter, smaller and swings wider; its base never turns.
struct PortionsClusterMeshManager::Look {
    float glowOpacityFactor, glowRadiusFactor;
    // (glow, glow, base, base): the swing of each quad, in the lanes its cos and sin are found in.
    Float4 swing;
};
const PortionsClusterMeshManager::Look PortionsClusterMeshManager::LOOKS[2] = {
    {0.3f, 1.0f, {-0.2f, -0.2f, 0.1f, 0.1f}},
    {0.8f, 0.6f, {-0.3f, -0.3f, 0.0f, 0.0f}},
};

PortionsClusterMeshManager::PortionsClusterMeshManager(Context context)
    : context_(std::move(context)), meshRenderer(context_.drawList) {
    // UpdateMesh sets the main texture on these, so the manager works on clones and leaves the
    // templates as they were.
    portionBaseMaterial = context_.portionBaseMaterial ? context_.portionBaseMaterial->Clone()
                                                       : std::make_unique<Material>("Sprites/Tinted", BlendMode::Alpha);
    portionGlowMaterial = context_.portionGlowMaterial ? context_.portionGlowMaterial->Clone()
                                                       : std::make_unique<Material>("Sprites/Tinted", BlendMode::Alpha);
    meshRenderer.SetSorting(SortingLayers::FOOD, 0);
    meshRenderer.SetEnabled(true);
    mesh.SetSubMeshCount(2);
    // Same order as the submeshes: 0 is the glow half of the buffers, 1 the base half.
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
    // The high half of the product is the well mixed one. Read as signed, id 1 gives 0x9E37 =
    // -25033 and id 2 gives 0x3C6E = 15470.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(h >> 16));
}

void PortionsClusterMeshManager::ResizeBuffers(int quadsCount) {
    // A portion takes two quads, and a quad takes six indices and four vertices: the minimum of 64
    // quads means 384 indices, 256 vertices and room for 32 portions.
    quadsCount = std::clamp(quadsCount, MIN_BUFFER_QUADS_CAPACITY, MAX_BUFFER_QUADS_CAPACITY);
    indices_.resize(static_cast<std::size_t>(quadsCount) * 6);
    Mesh::FillQuadIndices(indices_);
    mesh.SetIndexBufferParams(static_cast<int>(indices_.size()));
    mesh.SetIndexBufferData(indices_, 0, 0, static_cast<int>(indices_.size()), DONT_EVERYTHING);
    mesh.SetVertexBufferParams(4 * quadsCount);
    // The base half starts at a place that depends on the capacity, so the old ranges no longer
    // fit. Both stay empty until UpdateMesh has written vertices and sets them again.
    mesh.SetSubMesh(0, {}, DONT_EVERYTHING);
    mesh.SetSubMesh(1, {}, DONT_EVERYTHING);
    bufferQuadsCapacity = quadsCount;
}

void PortionsClusterMeshManager::AddPortion(const Portion& portion) {
    const auto& config = portion.GetConfig();
    // Skin, team and mode are read once, here. A portion keeps these regions when the resources or
    // the mode change later, until it is added again.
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

// Returns to the smallest buffers with empty draw ranges, so nothing is drawn even before the next
// UpdateMesh. The flag can be lowered because dictionary and list are both empty and so agree.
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
            d.look = &LOOKS[entry.isPowerUp ? 1 : 0];
            // No phase has these bits: the cosines and sines are worked out on the first frame.
            d.phases[0] = d.phases[1] = std::numeric_limits<float>::quiet_NaN();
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
    const int j = pixels ? WriteQuads<true>(view, pixels, pixelMap, frameCos, frameSin)
                         : WriteQuads<false>(view, nullptr, pixelMap, frameCos, frameSin);
    mesh.UnmapVertices(8 * j);
    vertexData_ = nullptr;
    mesh.SetSubMesh(0, {0, 6 * j, 0, 4 * j}, DONT_EVERYTHING);
    mesh.SetSubMesh(1, {6 * H, 6 * j, 4 * H, 4 * j}, DONT_EVERYTHING);
    mesh.SetBounds(view);
    lastDrawn_ = j;
}

template <bool WithPixels>
int PortionsClusterMeshManager::WriteQuads(const Rect& view, float* pixels, const QuadShape::PixelMap& pixelMap, float frameCos,
                                           float frameSin) {
    const int count = static_cast<int>(sortedEntryList.size());
    const int half = bufferQuadsCapacity / 2;
    if (count == 0 || half == 0) return 0;
    // In view when xMin < x + r, x - r < xMax and the same in y; as (xMin, yMin, -xMax, -yMax) <
    // (x + r, y + r, r - x, r - y) lane by lane, where r - x is exactly -(x - r).
    const Float4 viewLow = {view.xMin(), view.yMin(), -(view.xMin() + view.width), -(view.yMin() + view.height)};
    constexpr Float4 FLIP = {1.0f, 1.0f, -1.0f, -1.0f};
    const Float4 frameCosLanes = {frameCos, frameCos, frameCos, frameCos},
                 frameSinLanes = {frameSin, frameSin, frameSin, frameSin};
    // Copying or moving would leave the current slot behind; each lives on this frame only.
    CachedShape glowShape, baseShape;
    Vertex* glowVertex = vertexData_;
    Vertex* baseVertex = vertexData_ + 4 * half;
    float* glowPixel = pixels;
    float* basePixel = WithPixels ? pixels + 8 * half : nullptr;
    DrawnEntry* const entries = sortedEntryList.data();
    int j = 0;
    for (int n = 0; n < count; ++n) {
        // The portions live apart on the heap, in no particular order: fetch a few ahead.
        if (n + PREFETCH_AHEAD < count) {
            const auto* ahead = reinterpret_cast<const char*>(entries[n + PREFETCH_AHEAD].portion);
            // Every line of it: the values read here may straddle two.
            for (std::size_t line = 0; line < sizeof(Portion); line += 64) __builtin_prefetch(ahead + line);
            __builtin_prefetch(ahead + sizeof(Portion) - 1);
        }
        DrawnEntry& e = entries[n];
        const Portion& portion = *e.portion;
        const Vector2 pos = portion.GetDrawnPosition();
        const float r = portion.GetBoundingRadius();
        const Float4 at = QuadShape::Lanes(pos);
        if (!AllLanes(viewLow < at * FLIP + Float4{r, r, r, r})) continue;
        const Look& look = *e.look;
        const float o = portion.GetDrawnOpacity();
        const std::uint32_t oBits = BitsOf(o);
        const float glowPhase = portion.GetGlowPhase(), spinPhase = portion.GetSpinPhase();
        if ((BitsOf(glowPhase) ^ BitsOf(e.phases[0])) | (BitsOf(spinPhase) ^ BitsOf(e.phases[1]))) [[unlikely]] {
            e.phases[0] = glowPhase;
            e.phases[1] = spinPhase;
            e.cosines[0] = std::cos(glowPhase);
            e.sines[0] = std::sin(glowPhase);
            e.cosines[1] = std::cos(spinPhase);
            e.sines[1] = std::sin(spinPhase);
        }
        // cos(phase + 5t) = cos(phase) cos(5t) - sin(phase) sin(5t), for (glow, spin).
        const Float4 turns = Pair(e.cosines) * frameCosLanes - Pair(e.sines) * frameSinLanes;
        float glowRadius = portion.GetDrawnGlowRadius() * (1.0f + 0.3f * turns[0]);
        glowRadius *= look.glowRadiusFactor;
        const float c = turns[1];
        const float baseRadius = portion.GetDrawnBaseRadius();
        // (glow x, glow y, base x, base y) of the two scale vectors.
        const Float4 scales = SmallAngleCosSin(look.swing * c) * Float4{glowRadius, glowRadius, baseRadius, baseRadius};
        const Float4 glowScale = Shuffle<0, 1, 0, 1>(scales);
        const Float4 glowSwapped = Shuffle<1, 0, 1, 0>(scales);
        const Float4 baseScale = Shuffle<2, 3, 2, 3>(scales);
        const Float4 baseSwapped = Shuffle<3, 2, 3, 2>(scales);
        // A power-up's glow has another opacity at the same drawn opacity: it keys its shape too.
        glowShape.For(e.glowRegion, oBits | std::uint64_t{e.isPowerUp} << 32, [&] { return o * o * look.glowOpacityFactor; })
            .Write(glowVertex, glowPixel, pixelMap, at, glowScale, glowSwapped);
        baseShape.For(e.baseRegion, oBits, [&] { return o; }).Write(baseVertex, basePixel, pixelMap, at, baseScale, baseSwapped);
        glowVertex += 4;
        baseVertex += 4;
        if constexpr (WithPixels) {
            glowPixel += 8;
            basePixel += 8;
        }
        if (++j == half) break;
    }
    return j;
}

}  // namespace zq
