/*
 * Checks the manager that gathers visible portions into one mesh, with a glow quad and a base quad
 * for each drawn portion. The fixture builds a manager and an engine on hand-driven clocks. Making
 * a portion visible registers it, UpdateMesh writes the quads that overlap a view, and the tests
 * read them back from the vertex data. Glows fill the buffer from quad 0 and bases from quad H,
 * half the capacity, so a portion's two quads lie H apart. The largest test compares the buffer
 * byte for byte with a simple second writer kept here.
 */
#include "render/PortionsClusterMeshManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "render/QuadShape.h"

namespace zq {
namespace {

using test::InspectQuad;
using test::PortionIdAt;

// Members are destroyed in reverse order of declaration: portions go first, then the engine that
// made them, then the manager they register with. Keep that order when adding fields.
class PortionMeshTest : public ::testing::Test {
protected:
    PortionMeshTest() {
        resources = test::SmallResources(atlas.texture);
        Make(nullptr);
    }
    // A new manager and engine; with `camera`, the manager writes the output pixels too.
    void Make(const Camera* camera) {
        // Portions and engine go before the manager is replaced below, because the scene they were
        // built from holds a plain pointer to the old one.
        portions.clear();
        engine.reset();
        PortionsClusterMeshManager::Context context;
        context.camera = camera;
        context.drawList = &list;
        context.clock = &meshClock;
        context.currentResources = [this] { return std::shared_ptr<const AssetsResources>(resources); };
        // Read through the fixture at call time, so a test can change gameMode without building a
        // new manager.
        context.gameMode = [this] { return gameMode; };
        manager = std::make_unique<PortionsClusterMeshManager>(context);
        // Portions age on engineClock while the manager reads meshClock, so a test can turn the
        // spin without changing sizes or opacities, or the reverse.
        scene.clock = &engineClock;
        scene.scheduler = &scheduler;
        scene.portionsClusterMeshManager = manager.get();
        engine = std::make_unique<Engine>(scene);
    }

    // A visible portion at `p`, grown to its full size.
    Portion& Add(Vector2 p, std::uint8_t skin = 0, float radius = 0.2f, std::uint8_t team = 0) {
        auto portion = engine->CreatePortion("portion");
        PortionConfig config;
        // The id carries the place, so two portions added at the same point get the same id.
        config.id = PortionIdAt(p, engine->GetGameParams().worldRadius);
        config.skin = skin;
        config.radius = radius;
        config.team = team;
        portion->SetConfig(config);
        portion->SetVisible(true);
        portions.push_back(std::move(portion));
        // The vector holds pointers, so this reference survives later calls of Add; it ends when
        // portions is cleared.
        return *portions.back();
    }
    // Called after Add and before UpdateMesh: a portion's drawn values follow the engine clock
    // only when UpdateAppearance runs.
    void Grow() {
        engineClock.Advance(2.0);
        for (auto& p : portions) p->UpdateAppearance();
    }
    // The region supplies the unscaled extent for measuring the quad, while tx0 comes from the
    // vertices. That is why a quad can be read with one region and still be found to show another.
    test::QuadInfo Quad(int q, const Region& r) const { return InspectQuad(manager->GetVertexData(), q, r); }
    const Region& BaseRegion() const { return *resources->GetPortionSkinById(0).baseRegion; }
    const Region& GlowRegion() const { return *resources->GetPortionSkinById(0).glowRegion; }
    static Rect Everything() { return {-1000, -1000, 2000, 2000}; }

    test::Atlas atlas;
    GameMode gameMode = GameMode::ARENA;
    std::shared_ptr<AssetsResources> resources;
    VirtualFrameClock engineClock, meshClock;
    FrameLoop loop{engineClock};
    Scheduler scheduler{loop};
    WorldDrawList list;
    std::unique_ptr<PortionsClusterMeshManager> manager;
    Engine::Scene scene;
    std::unique_ptr<Engine> engine;
    std::vector<std::unique_ptr<Portion>> portions;
};

// Two quads per portion make 64 quads enough for 32 portions, so the 33rd is the first that forces
// a resize, here to 2 * 33 = 66.
TEST_F(PortionMeshTest, ThirtyThreePortionsResizeToSixtySixQuads) {
    EXPECT_EQ(manager->GetBufferQuadsCapacity(), 64);
    for (int i = 0; i < 33; ++i) Add({static_cast<float>(i), 0});
    Grow();
    manager->UpdateMesh(Everything());
    EXPECT_EQ(manager->GetBufferQuadsCapacity(), 66);
    EXPECT_EQ(manager->GetMesh().VertexCount(), 4 * 66);
    EXPECT_EQ(manager->GetDrawnCount(), 33);
    const auto& glow = manager->GetMesh().GetSubMesh(0);
    const auto& base = manager->GetMesh().GetSubMesh(1);
    EXPECT_EQ(glow.indexStart, 0);
    EXPECT_EQ(glow.indexCount, 6 * 33);
    // Six indices per quad: the bases start at index 6 * 33 = 198, right behind the full glow
    // half.
    EXPECT_EQ(base.indexStart, 6 * 33);  // H = 33
    EXPECT_EQ(base.indexCount, 6 * 33);
    EXPECT_EQ(manager->GetMesh().Bounds(), Everything());
    // Both halves hold drawn quads of the two regions; base slot H + j pairs with glow slot j.
    for (int j = 0; j < 33; ++j) {
        const auto g = Quad(j, GlowRegion());
        const auto b = Quad(33 + j, BaseRegion());
        EXPECT_FLOAT_EQ(g.tx0, GlowRegion().tx0);
        // A region's margin can reach past the left edge of the atlas and make its tx0 negative;
        // the vertex then holds 0.
        EXPECT_FLOAT_EQ(b.tx0, std::max(0.0f, BaseRegion().tx0));
        EXPECT_NEAR(g.centre.x, b.centre.x, 1e-3);
    }

    manager->Clear();
    EXPECT_EQ(manager->GetBufferQuadsCapacity(), 64);
    EXPECT_EQ(manager->GetEntryCount(), 0);
}

TEST_F(PortionMeshTest, OffScreenPortionsTakeNoSlotAndTheRestStayPacked) {
    for (int i = 0; i < 10; ++i) Add({static_cast<float>(10 * i), 0});  // x = 0, 10, ... 90
    Grow();
    const Rect view{25, -5, 30, 10};  // x = 30, 40, 50 overlap it
    manager->UpdateMesh(view);
    EXPECT_EQ(manager->GetDrawnCount(), 3);
    // H comes from the capacity and not from the drawn count, so the bases start at quad H even
    // though only three glows precede them. The index counts keep the unused slots between them
    // from being drawn.
    const int H = manager->GetBufferQuadsCapacity() / 2;
    std::vector<float> glowX, baseX;
    for (int j = 0; j < 3; ++j) {
        glowX.push_back(Quad(j, GlowRegion()).centre.x);
        baseX.push_back(Quad(H + j, BaseRegion()).centre.x);
    }
    // Slots follow the sort key of the id and not the position, so both lists are sorted before
    // they are compared with 30, 40, 50.
    std::sort(glowX.begin(), glowX.end());
    std::sort(baseX.begin(), baseX.end());
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(glowX[j], 30.0f + 10 * j, 0.01f);
        EXPECT_NEAR(baseX[j], 30.0f + 10 * j, 0.01f);
    }
    EXPECT_EQ(manager->GetMesh().GetSubMesh(0).indexCount, 18);
    EXPECT_EQ(manager->GetMesh().GetSubMesh(1).indexStart, 6 * H);
    EXPECT_EQ(manager->GetMesh().GetSubMesh(1).indexCount, 18);
}

// The base byte follows the opacity o, the glow byte o * o times 0.3, or 0.8 for a power-up. At o
// = 0.5 the base gives 127.5, rounded to 128; the glows give 0.075 * 255 = 19.1, so 19, and 0.2 *
// 255 = 51.
TEST_F(PortionMeshTest, OpacityBytesAtHalfOpacity) {
    Portion& plain = Add({0, 0});
    Portion& power = Add({5, 0}, 80);
    Grow();
    plain.targetOpacity = 0.0f;
    power.targetOpacity = 0.0f;
    engineClock.Advance(1.0 / 3.0);  // fades at 1.5 per second: 1 -> 0.5
    plain.UpdateAppearance();
    power.UpdateAppearance();
    ASSERT_FLOAT_EQ(plain.GetDrawnOpacity(), 0.5f);
    manager->UpdateMesh(Everything());
    const int H = manager->GetBufferQuadsCapacity() / 2;
    for (int j = 0; j < 2; ++j) {
        // Which portion has slot j depends on the sort key, so the power-up at x = 5 is recognised
        // by its place.
        const bool isPower = Quad(H + j, BaseRegion()).centre.x > 2.5f;
        EXPECT_EQ(Quad(H + j, BaseRegion()).opacity, 128);
        EXPECT_EQ(Quad(j, GlowRegion()).opacity, isPower ? 51 : 19);
    }
}

TEST_F(PortionMeshTest, SpinLimitsOfPlainPortionsAndPowerUps) {
    // Over many frames the angles stay inside their swing and reach its edges.
    struct Case { std::uint8_t skin; float glowSwing, baseSwing; } cases[] = {{0, 0.2f, 0.1f}, {80, 0.3f, 0.0f}};
    for (const auto& k : cases) {
        manager->Clear();
        portions.clear();
        Portion& p = Add({0, 0}, k.skin);
        Grow();
        const auto& skin = resources->GetPortionSkinById(k.skin);
        float glowMax = 0, baseMax = 0;
        // 200 steps of 0.01 s at 5 radians per second turn the phase by 10 radians, more than a
        // full circle, so the cosine passes both extremes from any start. Steps of 0.05 radians
        // come within 0.025 of a peak, well inside the 1e-2 tolerance.
        for (int frame = 0; frame < 200; ++frame) {
            meshClock.Advance(0.01);
            manager->UpdateMesh(Everything());
            const int H = manager->GetBufferQuadsCapacity() / 2;
            const float c = std::cos(p.GetSpinPhase() + 5.0f * meshClock.TimeSec());
            const float glowAngle = Quad(0, *skin.glowRegion).angle;
            const float baseAngle = Quad(H, *skin.baseRegion).angle;
            // Glow and base swing against each other: at c = 1 a plain portion has its glow at
            // -0.2 and its base at +0.1. A power-up's base does not turn.
            EXPECT_NEAR(glowAngle, -k.glowSwing * c, 1e-3);
            EXPECT_NEAR(baseAngle, k.baseSwing * c, 1e-3);
            glowMax = std::max(glowMax, std::fabs(glowAngle));
            baseMax = std::max(baseMax, std::fabs(baseAngle));
        }
        EXPECT_NEAR(glowMax, k.glowSwing, 1e-2) << int(k.skin);
        EXPECT_NEAR(baseMax, k.baseSwing, 1e-2) << int(k.skin);
    }
}

TEST_F(PortionMeshTest, NoEntriesDrawNothingAndKeepTheTextures) {
    Portion& p = Add({0, 0});
    Grow();
    manager->UpdateMesh(Everything());
    const Texture* base = manager->GetBaseMaterial().GetMainTexture();
    // Establishes that a texture was set, so the last check shows it being kept through an empty
    // frame and not just two equal nulls.
    ASSERT_EQ(base, &atlas.texture);
    p.SetVisible(false);  // unregisters
    manager->UpdateMesh(Everything());
    EXPECT_EQ(manager->GetDrawnCount(), 0);
    EXPECT_EQ(manager->GetMesh().GetSubMesh(0).indexCount, 0);
    EXPECT_EQ(manager->GetMesh().GetSubMesh(1).indexCount, 0);
    EXPECT_EQ(manager->GetBaseMaterial().GetMainTexture(), base);
}

TEST_F(PortionMeshTest, ReplacedIdKeepsTheNewPortionRegistered) {
    Portion& old = Add({0, 0});
    Portion& fresh = Add({0, 0});  // same id: the newer registration wins
    EXPECT_EQ(manager->GetEntryCount(), 1);
    // Both portions share one id, so removal has to check which portion holds the entry and not
    // just find the id.
    old.SetVisible(false);  // the stale portion must not unregister its replacement
    EXPECT_EQ(manager->GetEntryCount(), 1);
    fresh.SetVisible(false);
    EXPECT_EQ(manager->GetEntryCount(), 0);
    manager->RemovePortion(fresh);  // unknown now: ignored
    EXPECT_EQ(manager->GetEntryCount(), 0);
}

TEST_F(PortionMeshTest, TeamGlowReplacesThePortionGlowOnlyInTheTeamMode) {
    const RegionPtr& teamGlow = resources->GetTeamSkinById(1).portion.glowRegion;
    const struct { GameMode mode; std::uint8_t team; bool teamGlow; } cases[] = {
        {GameMode::TEAM2, 1, true},    // team with a worm glow
        {GameMode::TEAM2, 2, false},   // its worm glow list is empty: the skin's glow stays
        {GameMode::TEAM2, 0, false},   // no team
        {GameMode::ARENA, 1, false},   // the arena ignores teams
    };
    for (const auto& c : cases) {
        manager->Clear();
        portions.clear();
        // Set before the portion is added and the mesh updated, so the whole case runs in one
        // mode.
        gameMode = c.mode;
        Add({0, 0}, 0, 0.2f, c.team);
        Grow();
        manager->UpdateMesh(Everything());
        const float want = std::max(0.0f, c.teamGlow ? teamGlow->tx0 : GlowRegion().tx0);
        EXPECT_FLOAT_EQ(Quad(0, GlowRegion()).tx0, want) << "team " << int(c.team);
        const int H = manager->GetBufferQuadsCapacity() / 2;
        EXPECT_FLOAT_EQ(Quad(H, BaseRegion()).tx0, std::max(0.0f, BaseRegion().tx0));  // the base never changes
    }
}

// The writer against the plain form of what it draws: per portion in sorting order, the quad
// shapes made anew and written from the one-angle cos and sin series. A busy seeded state
// (both kinds, two skins, portions growing in, fading out, moving, some out of view) must give
// the same vertex and pixel bytes every frame, with and without the output pixels.
Vector2 PlainSmallAngleCosSin(float a) {
    // The swings stay within 0.3 radians, where the first cosine term left out, a^8 / 40320, is
    // about 1.6e-9 and below float precision near 1. Regrouping the terms could change the
    // rounding and break the byte comparison.
    const float a2 = a * a;
    const float c = 1.0f + a2 * (-0.5f + a2 * (1.0f / 24.0f + a2 * (-1.0f / 720.0f)));
    const float s = a * (1.0f + a2 * (-1.0f / 6.0f + a2 * (1.0f / 120.0f + a2 * (-1.0f / 5040.0f))));
    return {c, s};
}

// Four vertices per drawn portion in each list and two pixel floats per vertex; the same index in
// glows and bases belongs to the same portion.
struct PlainMesh {
    std::vector<Vertex> glows, bases;
    std::vector<float> glowPixels, basePixels;
};

PlainMesh PlainWriter(std::vector<const Portion*> drawn, const AssetsResources& resources, const Rect& view, float t,
                      const Camera* camera) {
    // std::sort leaves the order of equal keys open, so callers must pass portions with distinct
    // keys.
    std::sort(drawn.begin(), drawn.end(), [](const Portion* a, const Portion* b) {
        return PortionsClusterMeshManager::PortionIdToSortingOrder(a->GetConfig().id) <
               PortionsClusterMeshManager::PortionIdToSortingOrder(b->GetConfig().id);
    });
    // Both the pulse and the spin need cos(phase + 5t), built below as cos(phase) * frameCos -
    // sin(phase) * frameSin. Calling std::cos on the sum would round differently.
    const float frameCos = std::cos(5.0f * t), frameSin = std::sin(5.0f * t);
    QuadShape::PixelMap map;
    if (camera) map = QuadShape::PixelMap(camera->Scale(), camera->Offset());
    PlainMesh out;
    for (const Portion* p : drawn) {
        const Vector2 pos = p->GetDrawnPosition();
        const float r = p->GetBoundingRadius();
        // The comparisons are strict, so a circle that only touches the edge is left out: with
        // xMin = 25, a portion at x = 24 with r = 1 fails 25 < 25.
        if (!(view.xMin() < pos.x + r && pos.x - r < view.xMin() + view.width && view.yMin() < pos.y + r &&
              pos.y - r < view.yMin() + view.height)) {
            continue;
        }
        const bool power = p->IsPowerUp();
        const float o = p->GetDrawnOpacity();
        const auto& skin = resources.GetPortionSkinById(p->GetConfig().skin);
        // The pulse takes the glow radius between 0.7 and 1.3 times its drawn value; the 0.6 below
        // makes that 0.42 to 0.78 for a power-up.
        float glowRadius = p->GetDrawnGlowRadius() *
                           (1.0f + 0.3f * (std::cos(p->GetGlowPhase()) * frameCos - std::sin(p->GetGlowPhase()) * frameSin));
        glowRadius *= power ? 0.6f : 1.0f;
        const float c = std::cos(p->GetSpinPhase()) * frameCos - std::sin(p->GetSpinPhase()) * frameSin;
        // q counts vertices, not quads. For the third portion q = 8, and its eight pixel floats
        // start at 16. The lists are resized before addresses are taken, since growing may move
        // them.
        const std::size_t q = out.glows.size();
        out.glows.resize(q + 4);
        out.bases.resize(q + 4);
        out.glowPixels.resize(2 * q + 8);
        out.basePixels.resize(2 * q + 8);
        QuadShape(skin.glowRegion.get(), PortionsClusterMeshManager::ColorComponentToByte(o * o * (power ? 0.8f : 0.3f)))
            .Write(&out.glows[q], camera ? &out.glowPixels[2 * q] : nullptr, map, pos,
                   glowRadius * PlainSmallAngleCosSin((power ? -0.3f : -0.2f) * c));
        QuadShape(skin.baseRegion.get(), PortionsClusterMeshManager::ColorComponentToByte(o))
            .Write(&out.bases[q], camera ? &out.basePixels[2 * q] : nullptr, map, pos,
                   p->GetDrawnBaseRadius() * PlainSmallAngleCosSin((power ? 0.0f : 0.1f) * c));
    }
    return out;
}

TEST_F(PortionMeshTest, ABusyStateGivesTheBytesOfThePlainPerPortionWriter) {
    Camera camera;
    camera.SetViewport(1280, 720);
    camera.SetOrthographic(16.0f, 9.0f);
    camera.SetPosition({1.0f, -2.0f});
    const Camera* const cameras[] = {nullptr, &camera};
    for (const Camera* withCamera : cameras) {
        Make(withCamera);
        // Seeded anew in each pass, so the runs with and without the camera get the same portions
        // and the same events.
        std::mt19937 random(27);
        std::uniform_real_distribution<float> place(-30.0f, 30.0f), unit(0.0f, 1.0f);
        std::set<std::int16_t> keys;  // distinct sort keys, so the plain writer's order is the one order
        for (int i = 0; i < 400; ++i) {
            const Vector2 at{place(random), place(random)};
            if (!keys.insert(PortionsClusterMeshManager::PortionIdToSortingOrder(
                                 PortionIdAt(at, engine->GetGameParams().worldRadius)))
                     .second)
                continue;
            const std::uint8_t skins[] = {0, 1, 80, 81};
            Portion& p = Add(at, skins[random() % 4], 0.1f + 0.5f * unit(random));
            // Shifts the target by up to half a unit on each axis, so the drawn position moves
            // away from the one given by the id.
            p.targetPosition = p.targetPosition + Vector2{unit(random) - 0.5f, unit(random) - 0.5f};
        }
        const Rect view = camera.ViewRect();
        int drawnMost = 0;
        for (int frame = 0; frame < 40; ++frame) {
            engineClock.Advance(1.0 / 30.0);
            meshClock.Advance(1.0 / 30.0);
            for (auto& p : portions) {
                // Some start fading out; a few are eaten: they fade while drifting to the eater.
                if (random() % 200 == 0) p->targetOpacity = 0.0f;
                if (random() % 300 == 0) {
                    p->alive = false;
                    p->targetOpacity = 0.0f;
                    p->targetPosition = {0.0f, 0.0f};
                }
                p->UpdateAppearance();
                p->UpdateKinematics();
            }
            // The plain writer below reads the same portions and the same meshClock time, so
            // nothing may advance or update between the two.
            manager->UpdateMesh(view);
            std::vector<const Portion*> registered;
            for (auto& p : portions)
                if (p->IsVisible()) registered.push_back(p.get());
            const PlainMesh want = PlainWriter(registered, *resources, view, meshClock.TimeSec(), withCamera);
            const int j = manager->GetDrawnCount();
            // Equal counts must be settled first, as the comparisons below take their lengths from
            // the expected lists.
            ASSERT_EQ(4 * static_cast<std::size_t>(j), want.glows.size()) << "frame " << frame;
            drawnMost = std::max(drawnMost, j);
            const int half = manager->GetBufferQuadsCapacity() / 2;
            const auto vertices = manager->GetVertexData();
            // memcmp compares bits, so even 0.0 and -0.0 differ. A change to the order of
            // arithmetic in the manager needs the same change in PlainWriter.
            ASSERT_EQ(std::memcmp(vertices.data(), want.glows.data(), want.glows.size() * sizeof(Vertex)), 0)
                << "frame " << frame;
            ASSERT_EQ(std::memcmp(vertices.data() + 4 * half, want.bases.data(), want.bases.size() * sizeof(Vertex)), 0)
                << "frame " << frame;
            if (withCamera) {
                // The camera stays still for the whole pass, so this scale and offset are the ones
                // every frame was written with.
                const float* pixels = manager->GetMesh().PixelPositions(camera.Scale(), camera.Offset());
                ASSERT_NE(pixels, nullptr);
                ASSERT_EQ(std::memcmp(pixels, want.glowPixels.data(), want.glowPixels.size() * sizeof(float)), 0)
                    << "frame " << frame;
                // Eight floats per quad, so the base half starts at 8 * half, matching 4 * half in
                // the vertices.
                ASSERT_EQ(std::memcmp(pixels + 8 * half, want.basePixels.data(), want.basePixels.size() * sizeof(float)), 0)
                    << "frame " << frame;
            }
        }
        // The state was busy: many drawn, many left out of view.
        EXPECT_GT(drawnMost, 40);
        // Even in the fullest frame more than 40 portions were left out, so the culling was
        // exercised along with the writing.
        EXPECT_LT(drawnMost, static_cast<int>(portions.size()) - 40);
    }
}

TEST_F(PortionMeshTest, SortKeyIsAFixedFunctionOfTheId) {
    EXPECT_EQ(PortionsClusterMeshManager::PortionIdToSortingOrder(12345),
              PortionsClusterMeshManager::PortionIdToSortingOrder(12345));
    // Shows that the key depends on the id, for this pair only. Other ids may share a key, which
    // the busy test above avoids by skipping repeats.
    EXPECT_NE(PortionsClusterMeshManager::PortionIdToSortingOrder(1), PortionsClusterMeshManager::PortionIdToSortingOrder(2));
}

}  // namespace
}  // namespace zq
