#include "render/WormMeshManager.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "render/SortingLayers.h"
#include "runtime/gfx/Texture.h"
#include "shell/Utils.h"

namespace zq {
namespace {

constexpr float PIf = 3.14159265f;

Vector2 Rotate(Vector2 v, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

using Float4 = QuadShape::Float4;
using Int4 = std::int32_t __attribute__((vector_size(16)));

Float4 Splat(float v) { return Float4{v, v, v, v}; }

Float4 Load4(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

Float4 Sqrt4(Float4 v) {
#if defined(__SSE__)
    return _mm_sqrt_ps(v);
#else
    return Float4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

// s[j] = (p[j + 1] - p[j]) rescaled to `radius`, four at a time (the scalar library square root
// keeps errno and so never vectorises). `x` and `y` hold count + 1 points, padded to a multiple
// of four past them; every lane is the same float operation as the scalar form.
void ScaleVectors(const float* x, const float* y, float* sx, float* sy, int count, float radius) {
    const Float4 r = Splat(radius), eps = Splat(1e-5f);
    for (int j = 0; j < count; j += 4) {
        const Float4 dx = Load4(x + j + 1) - Load4(x + j), dy = Load4(y + j + 1) - Load4(y + j);
        const Float4 len = Sqrt4(dx * dx + dy * dy);
        const Float4 f = r / len;
        // Coincident points give no direction: a zero vector, as normalising one does.
        const Int4 keep = len > eps;
        const Float4 vx = std::bit_cast<Float4>(std::bit_cast<Int4>(dx * f) & keep);
        std::memcpy(sx + j, &vx, sizeof(vx));
        const Float4 vy = std::bit_cast<Float4>(std::bit_cast<Int4>(dy * f) & keep);
        std::memcpy(sy + j, &vy, sizeof(vy));
    }
}

void AppendRegions(std::vector<const Region*>& out, const AssetsResources::RegionArray& array) {
    if (!array) return;
    for (const auto& r : *array) out.push_back(r.get());
}

}  // namespace

std::unique_ptr<IWormMeshManager> WormMeshManager::Factory::Create(const Worm& worm) {
    return std::make_unique<WormMeshManager>(worm, context_);
}

WormMeshManager::WormMeshManager(const Worm& w, const Context& context)
    : materialTemplate(context.materialTemplate), worm(w), context_(context), meshRenderer(context.drawList) {
    meshRenderer.SetEnabled(false);
    ApplySorting();
}

WormMeshManager::~WormMeshManager() { Dispose(); }

void WormMeshManager::ApplySorting() {
    if (worm.IsWormThis()) {
        meshRenderer.SetSorting(SortingLayers::IdOf(THIS_WORM_SORTING_LAYER_NAME), 0);
    } else {
        meshRenderer.SetSorting(SortingLayers::IdOf(OTHER_WORM_SORTING_LAYER_NAME),
                                static_cast<std::int16_t>(worm.GetConfig().id) + 32768);
    }
}

const WormMeshManager::GlowTable& WormMeshManager::GetGlowTable() {
    static const GlowTable TABLE = [] {
        GlowTable t;
        for (std::size_t i = 0; i < t.s.size(); ++i) {
            t.s[i] = std::sin(static_cast<float>(i) * GLOW_MUL_VELOCITY);
            t.c[i] = std::cos(static_cast<float>(i) * GLOW_MUL_VELOCITY);
        }
        return t;
    }();
    return TABLE;
}

float WormMeshManager::GlowMultiplier(int indexIP) const { return GlowMultiplier(GetGlowTable(), indexIP); }

float WormMeshManager::GlowMultiplier(const GlowTable& table, int indexIP) const {
    // sin(a - b) = sin a cos b - cos a sin b, with sin a and cos a from a table per inter
    // point: two multiplications instead of a sine for every one of up to 797 points.
    const auto i = static_cast<std::size_t>(indexIP);
    if (indexIP < 0 || i >= table.s.size()) {
        return glowMulA + glowMulB * std::sin(static_cast<float>(indexIP) * GLOW_MUL_VELOCITY - glowMulPhase);
    }
    return glowMulA + glowMulB * (table.s[i] * glowPhaseCos_ - table.c[i] * glowPhaseSin_);
}

void WormMeshManager::Initialize(const WormConfig& config, GameMode gameMode) {
    std::shared_ptr<const AssetsResources> resources = context_.currentResources ? context_.currentResources() : nullptr;
    if (!resources) resources = AssetsResources::NewEmpty();
    Initialize(WormLookResources::Create(config, gameMode, *resources));
}

void WormMeshManager::Initialize(const WormLookResources& look) {
    if (isInitialized) Dispose();
    lookResources = look;
    cpVisExpanded.fill(false);

    wearRegions_.clear();
    AppendRegions(wearRegions_, lookResources.eyesRegions);
    AppendRegions(wearRegions_, lookResources.mouthRegions);
    AppendRegions(wearRegions_, lookResources.hatRegions);
    AppendRegions(wearRegions_, lookResources.glassesRegions);
    skinBaseList_.clear();
    skinGlowList_.clear();
    AppendRegions(skinBaseList_, lookResources.skinBaseRegions);
    AppendRegions(skinGlowList_, lookResources.skinGlowRegions);
    wearQuads = static_cast<int>(wearRegions_.size());
    abilityQuads = ABILITY_QUADS;
    // An empty list draws empty quads: one empty shape stands in for it.
    baseShapes_.assign(std::max<std::size_t>(1, skinBaseList_.size()), QuadShape{});
    glowShapes_.assign(std::max<std::size_t>(1, skinGlowList_.size()), QuadShape{});
    glowFrames_.clear();
    glowFrameSources_.clear();

    const Material fallback;
    const Material& sample = materialTemplate ? *materialTemplate : fallback;
    skinMaterial = sample.Clone();
    wearMaterial = sample.Clone();
    abilityMaterial = sample.Clone();
    RefreshTextures();

    const int quads = wearQuads + FIXED_QUADS + (worm.IsWormThis() ? OWN_WORM_EXTRA_QUADS : 0);
    std::vector<std::uint16_t> indices(static_cast<std::size_t>(quads) * 6);
    Mesh::FillQuadIndices(indices);

    mesh = std::make_unique<Mesh>(worm.Name() + " Mesh");
    mesh->SetIndexBufferParams(static_cast<int>(indices.size()));
    mesh->SetVertexBufferParams(4 * quads);  // zero vertices: empty quads until the first update
    mesh->SetIndexBufferData(indices, 0, 0, static_cast<int>(indices.size()), DONT_EVERYTHING);
    mesh->SetSubMeshCount(3);
    subMeshDescriptors = {};
    for (int i = 0; i < 3; ++i) mesh->SetSubMesh(i, subMeshDescriptors[i], DONT_EVERYTHING);

    meshRenderer.SetMaterials({skinMaterial.get(), wearMaterial.get(), abilityMaterial.get()});
    mesh->SetBounds({});
    meshRenderer.SetMesh(mesh.get());
    meshRenderer.SetEnabled(true);
    // The config (and with it the draw order) is known by the time a worm first shows.
    ApplySorting();

    isInitialized = true;
    initializationId = Utils::Rand();
    lastQuadCount_ = 0;
}

void WormMeshManager::RefreshTextures() {
    // Read through the regions every frame: once their resources are disposed the regions
    // forget their atlas, and no material may keep pointing at a destroyed texture.
    skinMaterial->SetMainTexture(lookResources.GetSkinTexture());
    wearMaterial->SetMainTexture(lookResources.GetWearTexture());
    const Region* magnet = context_.abilityRegions.magnetRegion.get();
    abilityMaterial->SetMainTexture(magnet ? magnet->GetAtlas() : nullptr);
}

void WormMeshManager::Dispose() {
    if (!isInitialized) return;
    lookResources = {};
    cpVisExpanded.fill(false);
    wearRegions_.clear();
    skinBaseList_.clear();
    skinGlowList_.clear();
    baseShapes_.clear();
    glowShapes_.clear();
    glowFrames_.clear();
    glowFrameSources_.clear();
    baseOpaque_.clear();
    baseOpaqueSources_.clear();
    glowBanded_.clear();
    splitGlows_ = 0;
    wearQuads = 0;
    abilityQuads = 0;
    meshRenderer.SetMaterials({});
    meshRenderer.SetMesh(nullptr);
    meshRenderer.SetEnabled(false);
    skinMaterial.reset();
    wearMaterial.reset();
    abilityMaterial.reset();
    mesh.reset();
    subMeshDescriptors = {};
    lastQuadCount_ = 0;
    isInitialized = false;
}

void WormMeshManager::SetQuadVertexData(int q, Vector2 p, Vector2 s, std::uint8_t a, const Region* region) {
    WriteQuad(q, QuadShape(region, a), p, s);
}

void WormMeshManager::SetQuadVertexDataEmpty(int q) {
    QuadShape::WriteEmpty(vertexData_ + 4 * q, pixelData_ ? pixelData_ + 8 * q : nullptr, pixelMap_);
}

void WormMeshManager::WriteQuad(int q, const QuadShape& shape, Vector2 p, Vector2 s) {
    shape.Write(vertexData_ + 4 * q, pixelData_ ? pixelData_ + 8 * q : nullptr, pixelMap_, p, s);
}

void WormMeshManager::WriteQuad(int q, const QuadShape& shape, QuadShape::Float4 p, Vector2 s) {
    shape.Write(vertexData_ + 4 * q, pixelData_ ? pixelData_ + 8 * q : nullptr, pixelMap_, p, s);
}

Vector2 WormMeshManager::ScaleVector(Vector2 p, Vector2 prev) const {
    const Vector2 d = p - prev;
    const float len = d.Length();
    // Coincident points give no direction: a zero vector, as normalising one does.
    return len > 1e-5f ? d * (radius_ / len) : Vector2{};
}

void WormMeshManager::WriteHeadQuads() {
    const Vector2 h = P(0);
    const Vector2 d = ScaleVector(h, Curve1(P(-1), P(0), P(1), P(2)));
    const float o = worm.GetDrawnOpacity();
    const float f = worm.GetFlexOpacityDrawen();
    const float t = context_.clock ? context_.clock->TimeSec() : 0.0f;
    const float theta = 0.031415928f * std::cos(16.0f * t);
    const auto& ab = context_.abilityRegions;
    const float magnet = worm.GetMagnetOpacityDrawen();
    for (int k = 0; k < 4; ++k) {
        const float u = 1.0f - std::fmod(0.75f * t + 0.25f * static_cast<float>(k), 1.0f);
        SetQuadVertexData(k, h, d * (0.5f + 2.5f * u), ColorComponentToByte(std::sin(PIf * u) * o * magnet),
                          ab.magnetRegion.get());
    }
    const Vector2 plus = Rotate(d, theta), minus = Rotate(d, -theta);
    SetQuadVertexData(4, h, plus, ColorComponentToByte(o * f), ab.flexARegion.get());
    SetQuadVertexData(5, h, plus, ColorComponentToByte(o * f), ab.flexBRegion.get());
    SetQuadVertexData(6, h, minus * 1.25f, ColorComponentToByte(0.25f * o * f), ab.flexARegion.get());
    SetQuadVertexData(7, h, minus * 1.25f, ColorComponentToByte(0.25f * o * f), ab.flexBRegion.get());
    SetQuadVertexData(8, h, plus * 1.5f, ColorComponentToByte(0.0625f * o * f), ab.flexARegion.get());
    SetQuadVertexData(9, h, plus * 1.5f, ColorComponentToByte(0.0625f * o * f), ab.flexBRegion.get());
    SetQuadVertexData(10, h, d, ColorComponentToByte(o * worm.GetVelocityOpacityDrawen()), ab.velocityRegion.get());
    const std::uint8_t wearOpacity = ColorComponentToByte(o);
    for (int i = 0; i < wearQuads; ++i) SetQuadVertexData(ABILITY_QUADS + i, h, d, wearOpacity, wearRegions_[i]);
}

template <class T, class Find>
void WormMeshManager::RefreshPerRegion(const std::vector<const Region*>& regions, std::vector<FrameSource>& sources,
                                       std::vector<T>& values, std::size_t size, Find find) {
    values.resize(size);
    sources.resize(size);
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const Region* region = regions[i];
        const Texture* atlas = region ? region->atlas : nullptr;
        const std::uint64_t version = atlas ? atlas->Version() : 0;
        // Found again when the atlas or its pixels change.
        if (atlas && sources[i].atlas == atlas && sources[i].version == version) continue;
        sources[i] = {atlas, version};
        values[i] = region ? find(*region) : T{};
    }
}

void WormMeshManager::RefreshGlowFrames() {
    RefreshPerRegion(skinGlowList_, glowFrameSources_, glowFrames_, skinGlowList_.size(),
                     [](const Region& r) { return QuadShape::VisibleFrame(r, GLOW_INVISIBLE_ALPHA); });
    RefreshPerRegion(skinBaseList_, baseOpaqueSources_, baseOpaque_, baseShapes_.size(),
                     [](const Region& r) { return QuadShape::OpaqueRadius(r); });
}

void WormMeshManager::PrepareBands(std::vector<BandedLook>& out, const std::vector<const Region*>& regions,
                                   const std::vector<std::optional<QuadShape::Frame>>& frames, float highest) {
    out.assign(regions.size(), BandedLook{});
    if (!(highest > 0.0f)) return;
    for (std::size_t g = 0; g < regions.size() && g < frames.size(); ++g) {
        const Region* r = regions[g];
        if (!r || !r->atlas || !frames[g] || r->h <= 0 || r->w <= 0) continue;
        BandedLook& look = out[g];
        look.region = r;
        look.frame = *frames[g];
        const QuadShape::Frame& f = look.frame;
        // Band edges on whole texel rows (row 0 at the top, where the corners' y is vy1), so a
        // renderer that maps corners to whole texels draws the pieces' texels unmoved.
        const float th = (r->vy1 - r->vy0) / static_cast<float>(r->h);
        const float ah = static_cast<float>(r->atlas->Height());
        auto rowAt = [&](float vy) { return static_cast<float>(r->y) + (r->vy1 - vy) / th; };
        auto vyAt = [&](float row) { return r->vy1 - (row - static_cast<float>(r->y)) * th; };
        const float top = rowAt(f.vy1), bottom = rowAt(f.vy0);
        for (int k = 0; k < GLOW_BANDS; ++k) {
            const float half = highest * (1.0f - 0.12f * static_cast<float>(k));
            const float lo = std::ceil(rowAt(half) - 1e-3f), hi = std::floor(rowAt(-half) + 1e-3f);
            if (!(lo < hi) || !(lo > top + 0.5f) || !(hi < bottom - 0.5f)) continue;
            GlowBand& band = look.bands[static_cast<std::size_t>(k)];
            band.low = vyAt(hi);
            band.high = vyAt(lo);
            band.tyLow = 1.0f - hi / ah;
            band.tyHigh = 1.0f - lo / ah;
            look.any = true;
        }
    }
}

int WormMeshManager::CutByCover(const BandedLook& look, int i, float scale, int from, int to, const float* x, const float* y,
                                const float* sx, const float* sy, const std::uint8_t* drawn, const std::uint16_t* baseLook,
                                BandCut& cut) const {
    cut.band = -1;
    const float length = std::hypot(sx[i], sy[i]);
    if (!look.any || !(length > 0.0f)) return 1;
    const QuadShape::Frame& f = look.frame;
    const float ex = sx[i] / length, ey = sy[i] / length, unit = length * scale;
    const float x0 = f.vx0 * unit, x1 = f.vx1 * unit;
    const float px = x[i + 1], py = y[i + 1];
    // Each drawn base's opaque disc in the quad's axes (x along the spine, y across).
    constexpr int MOST = GLOW_COVER_BACK + GLOW_COVER_AHEAD + 1;
    float cx[MOST], cy[MOST], rr[MOST];
    int count = 0;
    for (int j = from; j <= to && count < MOST; ++j) {
        if (!drawn[j]) continue;
        const float rho = 0.999f * baseOpaque_[baseLook[j]] * std::hypot(sx[j], sy[j]);
        if (!(rho > 0.0f)) continue;
        const float dx = x[j + 1] - px, dy = y[j + 1] - py;
        cx[count] = dx * ex + dy * ey;
        cy[count] = dy * ex - dx * ey;
        rr[count] = rho * rho;
        ++count;
    }
    int best = -1;
    float bestArea = 0.0f, start = 0.0f;
    for (int k = 0; k < GLOW_BANDS; ++k) {
        const GlowBand& band = look.bands[static_cast<std::size_t>(k)];
        if (!(band.low < band.high)) continue;
        const float b0 = band.low * unit, b1 = band.high * unit;
        // Disc j covers the band's cross-section at x where |x - cx| <= w: the farther band edge
        // lies inside it there.
        float lo[MOST], hi[MOST];
        int spans = 0;
        for (int j = 0; j < count; ++j) {
            const float far = std::max((b1 - cy[j]) * (b1 - cy[j]), (b0 - cy[j]) * (b0 - cy[j]));
            if (!(rr[j] > far)) continue;
            const float w = std::sqrt(rr[j] - far);
            // Kept sorted by start (mostly in order already: the points run along the spine).
            int at = spans++;
            while (at > 0 && lo[at - 1] > cx[j] - w) {
                lo[at] = lo[at - 1];
                hi[at] = hi[at - 1];
                --at;
            }
            lo[at] = cx[j] - w;
            hi[at] = cx[j] + w;
        }
        // The covered run that reaches the head-side end.
        float runStart = 0.0f, reach = -1e30f;
        for (int j = 0; j < spans; ++j) {
            if (lo[j] > reach) runStart = lo[j];
            reach = std::max(reach, hi[j]);
            if (reach >= x1) break;
        }
        if (!(reach >= x1)) continue;
        const float covered = x1 - std::max(runStart, x0);
        const float area = covered * (b1 - b0);
        if (covered > 0.0f && area > bestArea) {
            bestArea = area;
            best = k;
            start = std::max(runStart, x0) / unit;
        }
    }
    if (best < 0) return 1;
    // The cut begins on a whole texel column at or after where the cover does.
    const Region& r = *look.region;
    const float tw = (r.vx1 - r.vx0) / static_cast<float>(r.w);
    const float column = std::ceil(static_cast<float>(r.x) + (start - r.vx0) / tw - 1e-3f);
    const float cutX = r.vx0 + (column - static_cast<float>(r.x)) * tw;
    if (!(cutX < f.vx1 - 0.5f * tw)) return 1;
    const bool whole = cutX <= f.vx0 + 1e-4f;
    cut.band = static_cast<std::int8_t>(best);
    cut.from = whole ? f.vx0 : cutX;
    cut.fromU = whole ? f.tx0 : column / static_cast<float>(r.atlas->Width());
    return whole ? 2 : 5;
}

void WormMeshManager::WriteBanded(int q, const BandedLook& look, const BandCut& cut, std::uint8_t opacity, QuadShape::Float4 p,
                                  Vector2 s) {
    const GlowBand& b = look.bands[static_cast<std::size_t>(cut.band)];
    const QuadShape::Frame& f = look.frame;
    const Region* r = look.region;
    const float u = cut.fromU, v = cut.from;
    // The part before the cut in three, on the bands' rows: neighbouring pieces share whole
    // edges (the same two corners), so no pixel along them is drawn twice or missed.
    if (v > f.vx0) {
        WriteQuad(q++, QuadShape(r, opacity, {f.vx0, v, f.vy0, b.low, f.tx0, u, b.tyLow, f.ty1}), p, s);
        WriteQuad(q++, QuadShape(r, opacity, {f.vx0, v, b.low, b.high, f.tx0, u, b.tyHigh, b.tyLow}), p, s);
        WriteQuad(q++, QuadShape(r, opacity, {f.vx0, v, b.high, f.vy1, f.tx0, u, f.ty0, b.tyHigh}), p, s);
    }
    WriteQuad(q++, QuadShape(r, opacity, {v, f.vx1, f.vy0, b.low, u, f.tx1, b.tyLow, f.ty1}), p, s);
    WriteQuad(q, QuadShape(r, opacity, {v, f.vx1, b.high, f.vy1, u, f.tx1, f.ty0, b.tyHigh}), p, s);
}

void WormMeshManager::SetGlowCutToVisible(bool on) {
    glowCutToVisible_ = on;
    glowFrameSources_.assign(skinGlowList_.size(), {});
}

void WormMeshManager::SetBatchVertexData(const Rect& view, float opacity, int frCP, int toCP, int& Q) {
    if (frCP <= toCP) return;
    const int n = 4 * (frCP - toCP) + 1;
    const int q0 = Q;
    const std::uint8_t baseOpacity = ColorComponentToByte(opacity);
    const std::uint8_t glowOpacity = ColorComponentToByte(opacity * opacity);
    for (std::size_t i = 0; i < skinBaseList_.size(); ++i) baseShapes_[i] = QuadShape(skinBaseList_[i], baseOpacity);
    if (glowCutToVisible_) RefreshGlowFrames();
    for (std::size_t i = 0; i < skinGlowList_.size(); ++i) {
        const Region* region = skinGlowList_[i];
        if (!glowCutToVisible_) {
            glowShapes_[i] = QuadShape(region, glowOpacity);
        } else {
            glowShapes_[i] = glowFrames_[i] ? QuadShape(region, glowOpacity, *glowFrames_[i]) : QuadShape();
        }
    }
    const GlowTable& glowTable = GetGlowTable();
    // Bands are left out only under bases that replace what they cover.
    const bool splitting = glowCutToVisible_ && baseOpacity == 255 && splitBudget_ > 0;
    if (splitting) {
        float opaque = 0.0f;
        for (float r : baseOpaque_) opaque = std::max(opaque, r);
        // A band higher than the widest base disc (over the smallest glow scale) is never covered.
        PrepareBands(glowBanded_, skinGlowList_, glowFrames_, opaque / std::max(0.25f, glowMulA - std::abs(glowMulB)));
    }

    // First the walk lists the batch's points (x[i + 1], y[i + 1] for local index i; x[0], y[0]
    // the point before the first) and which of them are drawn; then the scale vectors of all of
    // them at once (no dependency from one to the next, so the square roots and divisions
    // overlap); then both quads of every drawn point.
    constexpr int CAPACITY = Worm::MAX_INTER_POINTS + 8;
    float x[CAPACITY], y[CAPACITY];
    alignas(16) float sx[CAPACITY], sy[CAPACITY];
    // drawnBefore[i]: the drawn points of local index below i.
    std::int16_t drawnBefore[CAPACITY];
    int count = 0, drawnCount = 0;
    auto push = [&](bool isDrawn, Vector2 p) {
        drawnBefore[count] = static_cast<std::int16_t>(drawnCount);
        drawnCount += isDrawn ? 1 : 0;
        ++count;
        x[count] = p.x;
        y[count] = p.y;
    };

    // The first point's predecessor is inter point 4 frCP + 1, with a stand-in for P(frCP + 2).
    const Vector2 stand = 3.0f * P(frCP + 1) - 3.0f * P(frCP) + P(frCP - 1);
    const Vector2 first = Curve3(stand, P(frCP + 1), P(frCP), P(frCP - 1));
    x[0] = first.x;
    y[0] = first.y;
    push(cpVisible_[static_cast<std::size_t>(frCP)], P(frCP));
    for (int k = frCP - 1; k >= toCP; --k) {
        const bool g = cpVisible_[static_cast<std::size_t>(k + 1)];
        const bool h = cpVisible_[static_cast<std::size_t>(k)];
        if (g || h) {
            const Vector2 a = P(k - 1), b = P(k), c = P(k + 1), d = P(k + 2);
            const Vector2 inter[3] = {Curve3(a, b, c, d), Curve2(a, b, c, d), Curve1(a, b, c, d)};
            for (const Vector2& p : inter) push(IsVisible(p, view), p);
        } else {
            // Neither end is near the view: the three points are not even computed. The next
            // drawn point follows a computed one, so their stand-in positions are never used.
            push(false, P(k + 1));
            push(false, P(k + 1));
            push(false, P(k + 1));
        }
        push(h, P(k));
    }
    drawnBefore[count] = static_cast<std::int16_t>(drawnCount);
    // The vector pass reads up to three points past the last one.
    for (int j = count + 1; j < count + 4; ++j) x[j] = y[j] = 0.0f;
    ScaleVectors(x, y, sx, sy, count, radius_);

    // How each drawn glow is drawn: whole, or in bands beside its covered middle.
    // glowBefore[i]: the glow quads of local index below i.
    std::uint8_t drawn[CAPACITY];
    std::uint16_t baseLook[CAPACITY];
    BandCut glowCut[CAPACITY];
    std::int16_t glowBefore[CAPACITY];
    for (int i = 0; i < n; ++i) {
        drawn[i] = drawnBefore[i + 1] != drawnBefore[i] ? 1 : 0;
        baseLook[i] = static_cast<std::uint16_t>(static_cast<std::size_t>(4 * frCP - i) % baseShapes_.size());
    }
    glowBefore[0] = 0;
    for (int i = 0, ipi = 4 * frCP; i < n; ++i, --ipi) {
        int glowQuads = drawn[i];
        glowCut[i].band = -1;
        if (drawn[i] && splitting) {
            // A glow lies under the bases from GLOW_COVER_BACK points back on.
            const std::size_t g = static_cast<std::size_t>(ipi) % glowShapes_.size();
            if (splitBudget_ >= 4 && g < glowBanded_.size()) {
                glowQuads = CutByCover(glowBanded_[g], i, GlowMultiplier(glowTable, ipi), std::max(0, i - GLOW_COVER_BACK),
                                       std::min(n - 1, i + GLOW_COVER_AHEAD), x, y, sx, sy, drawn, baseLook, glowCut[i]);
                splitBudget_ -= glowQuads - 1;
                splitGlows_ += glowQuads > 1 ? 1 : 0;
            }
        }
        glowBefore[i + 1] = static_cast<std::int16_t>(glowBefore[i] + glowQuads);
    }

    // Only drawn points take slots, in the order the full layout gives them: glows 0 to 8,
    // then base i before glow i + 9, then the last bases. So base i lands after the drawn
    // glows up to i + 8 and the drawn bases before it; glow i after the drawn glows before
    // it and the drawn bases up to i - 9.
    const QuadShape* const base = baseShapes_.data();
    const QuadShape* const glow = glowShapes_.data();
    const std::size_t baseLast = baseShapes_.size() - 1, glowLast = glowShapes_.size() - 1;
    int ip = 4 * frCP;
    std::size_t bi = static_cast<std::size_t>(ip) % baseShapes_.size();
    std::size_t gi = static_cast<std::size_t>(ip) % glowShapes_.size();
    for (int i = 0; i < n; ++i, --ip) {
        if (drawn[i]) {
            const int baseQuad = q0 + glowBefore[std::min(n, i + 9)] + drawnBefore[i];
            const int glowQuad = q0 + glowBefore[i] + drawnBefore[std::max(0, i - 8)];
            // Both quads of the point share its position lanes.
            const QuadShape::Float4 p{x[i + 1], y[i + 1], x[i + 1], y[i + 1]};
            const Vector2 s{sx[i], sy[i]};
            WriteQuad(baseQuad, base[bi], p, s);
            const Vector2 g = s * GlowMultiplier(glowTable, ip);
            if (glowCut[i].band < 0) WriteQuad(glowQuad, glow[gi], p, g);
            else WriteBanded(glowQuad, glowBanded_[gi], glowCut[i], glowOpacity, p, g);
        }
        bi = bi ? bi - 1 : baseLast;
        gi = gi ? gi - 1 : glowLast;
    }
    Q += drawnCount + glowBefore[n];
}

void WormMeshManager::UpdateMeshOutOfView(const Rect& viewBorder) {
    if (!isInitialized) return;
    RefreshTextures();
    splitGlows_ = 0;
    if (lastQuadCount_ != 0) {
        subMeshDescriptors = {};
        for (int i = 0; i < 3; ++i) mesh->SetSubMesh(i, subMeshDescriptors[static_cast<std::size_t>(i)], DONT_EVERYTHING);
        lastQuadCount_ = 0;
    }
    mesh->SetBounds(viewBorder);
}

void WormMeshManager::UpdateMesh(const Rect& viewBorder) {
    if (!isInitialized) return;
    const float t = context_.clock ? context_.clock->TimeSec() : 0.0f;
    glowMulA = 1.5f;
    glowMulB = 0.15f * worm.GetDrawnGlowExpand();
    glowMulPhase = t * 2.5f * PIf;
    glowPhaseSin_ = std::sin(glowMulPhase);
    glowPhaseCos_ = std::cos(glowMulPhase);
    RefreshTextures();
    vertexData_ = mesh->MapVertices().data();
    // With the camera known, the output pixels are written beside the vertices.
    pixelData_ = nullptr;
    if (context_.camera) {
        const Vector2 scale = context_.camera->Scale(), offset = context_.camera->Offset();
        pixelMap_ = QuadShape::PixelMap(scale, offset);
        pixelData_ = mesh->MapPixelPositions(scale, offset);
    }

    int n = worm.GetPointsCount();
    if (n > Worm::MAX_CONTROL_POINTS) n = Worm::MAX_CONTROL_POINTS;
    if (n < 0) n = 0;
    radius_ = worm.GetSegmentRadius();
    boundingRadius_ = worm.GetSegmentBoundingRadius();
    for (int k = -2; k <= n + 1; ++k) points_[static_cast<std::size_t>(k + 2)] = worm.GetDrawnPoint(k);

    for (int k = 0; k < n; ++k) cpVisExpanded[static_cast<std::size_t>(k)] = false;
    for (int k = 0; k < n; ++k) {
        const bool visible = IsVisible(P(k), viewBorder);
        cpVisible_[static_cast<std::size_t>(k)] = visible;
        if (!visible) continue;
        if (k > 0) cpVisExpanded[static_cast<std::size_t>(k - 1)] = true;
        cpVisExpanded[static_cast<std::size_t>(k)] = true;
        if (k + 1 < n) cpVisExpanded[static_cast<std::size_t>(k + 1)] = true;
    }

    int Q = 0;
    const bool headVisible = n > 0 && cpVisible_[0];
    if (headVisible) {
        WriteHeadQuads();
        Q = ABILITY_QUADS + wearQuads;
    }
    // The batches: runs of control points near the view, from the tail.
    auto forEachBatch = [&](auto&& batch) {
        int frCP = -1;
        for (int k = n - 1; k >= 0; --k) {
            if (cpVisExpanded[static_cast<std::size_t>(k)]) {
                if (frCP < 0) frCP = k;
                continue;
            }
            if (frCP >= 0) {
                batch(frCP, k + 1);
                frCP = -1;
            }
        }
        if (frCP >= 0) batch(frCP, 0);
    };
    // A glow drawn as two bands takes one more quad: as many as the mesh holds beyond a glow and
    // a base for every point the batches can draw.
    int mostDrawn = 0;
    forEachBatch([&](int frCP, int toCP) { mostDrawn += 4 * (frCP - toCP) + 1; });
    splitBudget_ = std::max(0, GetCapacityQuads() - Q - 2 * mostDrawn);
    splitGlows_ = 0;
    const float opacity = worm.GetDrawnOpacity();
    forEachBatch([&](int frCP, int toCP) { SetBatchVertexData(viewBorder, opacity, frCP, toCP, Q); });

    mesh->UnmapVertices(4 * Q);
    vertexData_ = nullptr;
    pixelData_ = nullptr;
    // Ranges in quads; index and vertex ranges follow from the fixed quad pattern.
    auto quads = [](int first, int count) { return Mesh::SubMeshDescriptor{6 * first, 6 * count, 4 * first, 4 * count}; };
    if (headVisible) {
        subMeshDescriptors[2] = quads(0, ABILITY_QUADS);
        subMeshDescriptors[1] = quads(ABILITY_QUADS, wearQuads);
        subMeshDescriptors[0] = quads(ABILITY_QUADS + wearQuads, Q - wearQuads - ABILITY_QUADS);
    } else {
        subMeshDescriptors[0] = quads(0, Q);
        subMeshDescriptors[1] = quads(0, 0);
        subMeshDescriptors[2] = quads(0, 0);
    }
    for (int i = 0; i < 3; ++i) mesh->SetSubMesh(i, subMeshDescriptors[static_cast<std::size_t>(i)], DONT_EVERYTHING);
    mesh->SetBounds(viewBorder);
    lastQuadCount_ = Q;
}

}  // namespace zq
