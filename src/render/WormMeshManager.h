#pragma once
// Turns one worm's drawn control points into one mesh, rebuilt every frame: at every quarter
// step along the spine a glow quad and a base quad, and at the head eleven ability-effect quads
// and one quad per wear region. Culling is per point on the CPU; the mesh bounds are the view
// rectangle, so the draw list never culls the mesh itself.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "assets/AssetsResources.h"
#include "assets/Region.h"
#include "assets/WormLookResources.h"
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
#include "session/IWormMeshManager.h"
#include "session/Worm.h"

namespace zq {

class WormMeshManager final : public IWormMeshManager {
public:
    static constexpr const char* THIS_WORM_SORTING_LAYER_NAME = "ThisWorm";
    static constexpr const char* OTHER_WORM_SORTING_LAYER_NAME = "Worms";
    static constexpr std::uint32_t DONT_EVERYTHING = Mesh::DONT_EVERYTHING;
    static constexpr Color32 ZERO_COLOR32{0, 0, 0, 0};

    static constexpr float GLOW_MUL_VELOCITY = 0.31415927f;
    static constexpr float CP0 = -0.078125f;
    static constexpr float CP1 = 0.890625f;
    static constexpr float CP2 = 0.203125f;
    static constexpr float CP3 = -0.015625f;
    static constexpr float CP4 = -0.0625f;
    static constexpr float CP5 = 0.5625f;
    static constexpr int ABILITY_QUADS = 11;
    // A body glow quad is cut to where its sprite samples to more than half a level of alpha:
    // blending rounds such a sample away, so the glows, many deep, look the same.
    static constexpr float GLOW_INVISIBLE_ALPHA = 0.5f;
    // Ability quads plus a glow and a base quad per inter point of the longest worm.
    static constexpr int FIXED_QUADS = ABILITY_QUADS + 2 * Worm::MAX_INTER_POINTS;
    // Where the opaque bases drawn after a glow cover a middle band of it (from some point along
    // the spine to its head-side end), that part of the band is left out: the glow is drawn as
    // the two bands beside it, and the tail-side rest in three pieces on the same rows. Up to
    // five quads for one glow; the own worm's mesh has room for that at every point, other
    // worms while theirs has room left.
    static constexpr int OWN_WORM_EXTRA_QUADS = 4 * Worm::MAX_INTER_POINTS;
    // Bases from this many points back are drawn after a glow (the layout's delay); the search
    // for cover goes this far forward.
    static constexpr int GLOW_COVER_BACK = 8;
    static constexpr int GLOW_COVER_AHEAD = 12;
    // Band heights tried, as shares of the highest that may fit.
    static constexpr int GLOW_BANDS = 5;

    using WormVertex = Vertex;

    // The built-in ability effect regions (they share one atlas).
    struct AbilityRegions {
        RegionPtr magnetRegion;
        RegionPtr velocityRegion;
        RegionPtr flexARegion;
        RegionPtr flexBRegion;
    };

    // What every worm's builder shares; everything pointed to outlives the builders.
    struct Context {
        WorldDrawList* drawList = nullptr;
        const Material* materialTemplate = nullptr;
        const FrameClock* clock = nullptr;
        // The camera the meshes are drawn with, when it is known before they are built: each
        // mesh then stores its output pixel positions as soon as it is written.
        const Camera* camera = nullptr;
        AbilityRegions abilityRegions;
        // The assets manager's current resources, for looks resolved from a worm's config.
        std::function<std::shared_ptr<const AssetsResources>()> currentResources;
    };

    // Makes one builder per worm; hand it to the engine's scene.
    class Factory final : public IWormMeshManager::Factory {
    public:
        explicit Factory(Context context) : context_(std::move(context)) {}
        std::unique_ptr<IWormMeshManager> Create(const Worm& worm) override;
        const Context& GetContext() const { return context_; }

    private:
        Context context_;
    };

    // Set-up at creation: the renderer exists, disabled, on the worm's sorting layer.
    WormMeshManager(const Worm& worm, const Context& context);
    ~WormMeshManager() override;

    // Builds materials, buffers and mesh for this look; disposes first when initialised.
    void Initialize(const WormLookResources& lookResources);
    // Resolves the look from the config, the game mode and the current resources.
    void Initialize(const WormConfig& config, GameMode gameMode) override;
    void UpdateMesh(const Rect& viewBorder) override;
    void UpdateMeshOutOfView(const Rect& viewBorder) override;
    void SetRendererEnabled(bool value) override { meshRenderer.SetEnabled(value); }
    void Dispose() override;
    bool IsInitialized() const override { return isInitialized; }
    std::uint64_t GetInitializationId() const override { return static_cast<std::uint32_t>(initializationId); }

    static std::uint8_t ColorComponentToByte(float x) {
        if (!(x > 0.0f)) return 0;  // NaN too
        if (x > 1.0f) x = 1.0f;
        // Adding and taking away 1.5 * 2^23 rounds to an integer in the default rounding, ties to
        // even, as nearbyint does, without a library call per quad.
        constexpr float ROUND_TO_INTEGER = 12582912.0f;
        return static_cast<std::uint8_t>((x * 255.0f + ROUND_TO_INTEGER) - ROUND_TO_INTEGER);
    }
    static Vector2 Curve1(Vector2 a, Vector2 b, Vector2 c, Vector2 d) { return CP0 * a + CP1 * b + CP2 * c + CP3 * d; }
    static Vector2 Curve2(Vector2 a, Vector2 b, Vector2 c, Vector2 d) { return CP4 * a + CP5 * b + CP5 * c + CP4 * d; }
    static Vector2 Curve3(Vector2 a, Vector2 b, Vector2 c, Vector2 d) { return CP3 * a + CP2 * b + CP1 * c + CP0 * d; }
    // Slots of a batch of `n` inter points, relative to the batch's first slot.
    static int GlowIndexOffset(int i) { return i < 9 ? i : 2 * i - 8; }
    static int BaseIndexOffset(int i, int n) { return n - 1 - i < 9 ? i + n : 2 * i + 9; }
    float GlowMultiplier(int indexIP) const;
    // Glow quads cut to their visible part, less the middle band the bases cover (the default),
    // or drawn whole, to compare the two.
    void SetGlowCutToVisible(bool on);
    // Glows the last UpdateMesh drew in bands.
    int GetSplitGlowCount() const { return splitGlows_; }

    // Inspection, for the game view, tests and benchmarks.
    const Mesh* GetMesh() const { return mesh.get(); }
    const MeshRenderer& GetMeshRenderer() const { return meshRenderer; }
    const Material* GetSkinMaterial() const { return skinMaterial.get(); }
    const Material* GetWearMaterial() const { return wearMaterial.get(); }
    const Material* GetAbilityMaterial() const { return abilityMaterial.get(); }
    int GetWearQuads() const { return wearQuads; }
    int GetCapacityQuads() const { return mesh ? mesh->VertexCount() / 4 : 0; }
    // Quads written by the last UpdateMesh.
    int GetQuadCount() const { return lastQuadCount_; }
    std::span<const WormVertex> GetVertexData() const { return mesh ? mesh->Vertices() : std::span<const WormVertex>{}; }

private:
    struct GlowTable {
        std::array<float, Worm::MAX_INTER_POINTS + 4> s{}, c{};
    };
    static const GlowTable& GetGlowTable();
    [[gnu::always_inline]] inline float GlowMultiplier(const GlowTable& table, int indexIP) const;
    void ApplySorting();
    void RefreshTextures();
    // Inlined into the walk: they run twice per inter point, up to 1600 times per worm and frame.
    [[gnu::always_inline]] inline void SetQuadVertexData(int quadIndex, Vector2 position, Vector2 scale, std::uint8_t opacity,
                                                         const Region* region);
    [[gnu::always_inline]] inline void SetQuadVertexDataEmpty(int quadIndex);
    [[gnu::always_inline]] inline void WriteQuad(int quadIndex, const QuadShape& shape, Vector2 position, Vector2 scale);
    [[gnu::always_inline]] inline void WriteQuad(int quadIndex, const QuadShape& shape, QuadShape::Float4 position,
                                                 Vector2 scale);
    void WriteHeadQuads();
    void RefreshGlowFrames();
    // A look's sprite with the middle bands it may leave out (see OWN_WORM_EXTRA_QUADS): their
    // edges in its corner units and texture coordinates, on whole texel rows.
    struct GlowBand {
        float low = 0, high = 0;
        float tyLow = 0, tyHigh = 0;
    };
    struct BandedLook {
        const Region* region = nullptr;
        QuadShape::Frame frame;
        std::array<GlowBand, GLOW_BANDS> bands{};
        bool any = false;
    };
    // How one quad is drawn: whole (band -1), or from corner x `from` (texture x `fromU`) on as
    // the two bands beside band `band`, and in three pieces before it.
    struct BandCut {
        std::int8_t band = -1;
        float from = 0, fromU = 0;
    };
    // Bands up to `highest` (corner units) for each region, on the frames given.
    static void PrepareBands(std::vector<BandedLook>& out, const std::vector<const Region*>& regions,
                             const std::vector<std::optional<QuadShape::Frame>>& frames, float highest);
    // Of the bands of `look` at point `i` (at `scale` times its scale vector), the one whose part
    // that the opaque bases `from`..`to` (local indices into the batch's points) cover is
    // largest, snapped to whole texels; quads it takes (1: whole).
    int CutByCover(const BandedLook& look, int i, float scale, int from, int to, const float* x, const float* y, const float* sx,
                   const float* sy, const std::uint8_t* drawn, const std::uint16_t* baseLook, BandCut& cut) const;
    [[gnu::always_inline]] inline void WriteBanded(int q, const BandedLook& look, const BandCut& cut, std::uint8_t opacity,
                                                   QuadShape::Float4 position, Vector2 scale);
    void SetBatchVertexData(const Rect& viewBorder, float opacity, int frCP, int toCP, int& quadPointer);
    // P(k) for k in -2 .. pointsCount + 1, cached once per frame.
    Vector2 P(int k) const { return points_[static_cast<std::size_t>(k + 2)]; }
    bool IsVisible(Vector2 p, const Rect& v) const {
        const float r = boundingRadius_;
        return v.xMin() < p.x + r && p.x - r < v.xMin() + v.width && v.yMin() < p.y + r && p.y - r < v.yMin() + v.height;
    }
    [[gnu::always_inline]] inline Vector2 ScaleVector(Vector2 p, Vector2 prev) const;

    const Material* materialTemplate;
    const Worm& worm;
    const Context context_;
    bool isInitialized = false;
    std::int32_t initializationId = 0;
    WormLookResources lookResources;
    MeshRenderer meshRenderer;
    std::unique_ptr<Mesh> mesh;
    std::unique_ptr<Material> skinMaterial, wearMaterial, abilityMaterial;
    std::array<bool, Worm::MAX_CONTROL_POINTS> cpVisExpanded{};
    int wearQuads = 0;
    int abilityQuads = 0;
    // The mesh's own vertex buffer while UpdateMesh writes it.
    WormVertex* vertexData_ = nullptr;
    // Its output pixel positions beside it, when the camera is known.
    float* pixelData_ = nullptr;
    QuadShape::PixelMap pixelMap_;
    std::array<Mesh::SubMeshDescriptor, 3> subMeshDescriptors{};
    float glowMulA = 0.0f, glowMulB = 0.0f, glowMulPhase = 0.0f;
    float glowPhaseSin_ = 0.0f, glowPhaseCos_ = 1.0f;

    // Per-frame caches (sized once).
    std::vector<const Region*> wearRegions_;
    std::array<Vector2, Worm::MAX_CONTROL_POINTS + 4> points_{};
    std::array<bool, Worm::MAX_CONTROL_POINTS> cpVisible_{};
    std::vector<const Region*> skinBaseList_, skinGlowList_;
    // The skin regions at this frame's opacities (sized at Initialize, at least one each).
    std::vector<QuadShape> baseShapes_, glowShapes_;
    // The visible part of each glow region, and the atlas pixels it was found on.
    std::vector<std::optional<QuadShape::Frame>> glowFrames_;
    struct FrameSource {
        const Texture* atlas = nullptr;
        std::uint64_t version = 0;
    };
    std::vector<FrameSource> glowFrameSources_;
    // Sizes `values` and `sources` to `size` and works `find(region)` out again for each region
    // whose atlas or pixels changed since its value was found (an empty region gets T{}).
    template <class T, class Find>
    static void RefreshPerRegion(const std::vector<const Region*>& regions, std::vector<FrameSource>& sources,
                                 std::vector<T>& values, std::size_t size, Find find);
    // Per base look: the opaque disc's radius in its corner units (0: none), and its source.
    std::vector<float> baseOpaque_;
    std::vector<FrameSource> baseOpaqueSources_;
    std::vector<BandedLook> glowBanded_;
    int splitBudget_ = 0;  // quads left in the mesh for glows drawn as two bands this frame
    int splitGlows_ = 0;
    bool glowCutToVisible_ = true;
    float radius_ = 0.0f, boundingRadius_ = 0.0f;
    int lastQuadCount_ = 0;
};

}  // namespace zq
