#include "render/WormMeshManager.h"

#include <cmath>

#include "runtime/gfx/SortingLayers.h"
#include "shell/Utils.h"

namespace zq {
namespace {

constexpr float PIf = 3.14159265f;

Vector2 Rotate(Vector2 v, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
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

std::uint8_t WormMeshManager::ColorComponentToByte(float x) {
    if (!(x > 0.0f)) return 0;  // NaN too
    if (x > 1.0f) x = 1.0f;
    return static_cast<std::uint8_t>(std::nearbyint(x * 255.0f));  // default rounding: ties to even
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

    const Material fallback;
    const Material& sample = materialTemplate ? *materialTemplate : fallback;
    skinMaterial = sample.Clone();
    wearMaterial = sample.Clone();
    abilityMaterial = sample.Clone();
    RefreshTextures();

    const int quads = wearQuads + FIXED_QUADS;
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
    WriteQuadVertices(vertexData_ + 4 * q, p, s, a, region);
}

void WormMeshManager::SetQuadVertexDataEmpty(int q) {
    WormVertex* v = vertexData_ + 4 * q;
    v[0] = v[1] = v[2] = v[3] = WormVertex{0, 0, 0, 0, ZERO_COLOR32};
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

void WormMeshManager::SetBatchVertexData(const Rect& view, float opacity, int frCP, int toCP, int& Q) {
    if (frCP <= toCP) return;
    const int n = 4 * (frCP - toCP) + 1;
    const int q0 = Q;
    Q += 2 * n;
    const std::uint8_t baseOpacity = ColorComponentToByte(opacity);
    const std::uint8_t glowOpacity = ColorComponentToByte(opacity * opacity);
    const std::size_t baseCount = skinBaseList_.size(), glowCount = skinGlowList_.size();
    const GlowTable& glowTable = GetGlowTable();
    // Most skins have one region of each kind: no division per point for them.
    auto pick = [](const std::vector<const Region*>& list, std::size_t count, int ip) -> const Region* {
        if (count == 1) return list[0];
        return count ? list[static_cast<std::size_t>(ip) % count] : nullptr;
    };

    auto write = [&](int ip, Vector2 p, Vector2 s) {
        const int i = 4 * frCP - ip;
        SetQuadVertexData(q0 + BaseIndexOffset(i, n), p, s, baseOpacity, pick(skinBaseList_, baseCount, ip));
        SetQuadVertexData(q0 + GlowIndexOffset(i), p, s * GlowMultiplier(glowTable, ip), glowOpacity,
                          pick(skinGlowList_, glowCount, ip));
    };
    auto empty = [&](int ip) {
        const int i = 4 * frCP - ip;
        SetQuadVertexDataEmpty(q0 + BaseIndexOffset(i, n));
        SetQuadVertexDataEmpty(q0 + GlowIndexOffset(i));
    };

    // The first point's predecessor is inter point 4 frCP + 1, with a stand-in for P(frCP + 2).
    const Vector2 x = 3.0f * P(frCP + 1) - 3.0f * P(frCP) + P(frCP - 1);
    Vector2 prev = Curve3(x, P(frCP + 1), P(frCP), P(frCP - 1));
    Vector2 p = P(frCP);
    if (cpVisible_[static_cast<std::size_t>(frCP)]) {
        write(4 * frCP, p, ScaleVector(p, prev));
    } else {
        empty(4 * frCP);
    }
    prev = p;
    for (int k = frCP - 1; k >= toCP; --k) {
        const bool g = cpVisible_[static_cast<std::size_t>(k + 1)];
        const bool h = cpVisible_[static_cast<std::size_t>(k)];
        if (g || h) {
            const Vector2 a = P(k - 1), b = P(k), c = P(k + 1), d = P(k + 2);
            const Vector2 inter[3] = {Curve3(a, b, c, d), Curve2(a, b, c, d), Curve1(a, b, c, d)};
            for (int j = 0; j < 3; ++j) {
                const int ip = 4 * k + 3 - j;
                p = inter[j];
                if (IsVisible(p, view)) {
                    write(ip, p, ScaleVector(p, prev));
                } else {
                    empty(ip);
                }
                prev = p;
            }
        } else {
            empty(4 * k + 3);
            empty(4 * k + 2);
            empty(4 * k + 1);
        }
        p = P(k);
        if (h) {
            write(4 * k, p, ScaleVector(p, prev));
        } else {
            empty(4 * k);
        }
        prev = p;
    }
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
    const float opacity = worm.GetDrawnOpacity();
    int frCP = -1;
    for (int k = n - 1; k >= 0; --k) {
        if (cpVisExpanded[static_cast<std::size_t>(k)]) {
            if (frCP < 0) frCP = k;
            continue;
        }
        if (frCP >= 0) {
            SetBatchVertexData(viewBorder, opacity, frCP, k + 1, Q);
            frCP = -1;
        }
    }
    if (frCP >= 0) SetBatchVertexData(viewBorder, opacity, frCP, 0, Q);

    mesh->UnmapVertices(4 * Q);
    vertexData_ = nullptr;
    // Ranges in quads; index and vertex ranges follow from the fixed quad pattern.
    auto quads = [](int first, int count) {
        return Mesh::SubMeshDescriptor{6 * first, 6 * count, 4 * first, 4 * count};
    };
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
