#include "render/WormMeshManager.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "render/SortingLayers.h"
#include "runtime/gfx/SoftwareRenderer.h"

namespace zq {
namespace {

using test::InspectQuad;
using test::QuadInfo;
using test::ShapeWorm;
using test::StraightLine;

class WormMeshTest : public ::testing::Test {
protected:
    WormMeshTest() {
        scene.clock = &engineClock;
        scene.scheduler = &scheduler;
        engine = std::make_unique<Engine>(scene);
        worm = engine->CreateWorm("worm 7", false);
        context.drawList = &list;
        context.clock = &meshClock;
        context.abilityRegions = atlas.Abilities();
        manager = std::make_unique<WormMeshManager>(*worm, context);
        manager->Initialize(atlas.Look());
        // The slot layout: every glow one quad (tests of the cut turn it on).
        manager->SetGlowCutToVisible(false);
    }

    QuadInfo Quad(int q, const Region& r) const { return InspectQuad(manager->GetVertexData(), q, r); }
    const Mesh::SubMeshDescriptor& Sub(int i) const { return manager->GetMesh()->GetSubMesh(i); }
    int HeadQuads() const { return WormMeshManager::ABILITY_QUADS + manager->GetWearQuads(); }
    static Rect Everything() { return {-1000, -1000, 2000, 2000}; }

    // Checks the quads of one batch, control point `fr` down to `to`, from quad `q0` on, and
    // returns how many there are: the slots of the full layout in their order, less those of the
    // points that are not drawn (those failing the visibility test, and the three between two
    // control points that both fail it).
    int ExpectBatch(int q0, int fr, int to, const Rect& view) const {
        const float r = worm->GetSegmentBoundingRadius();
        auto visible = [&](Vector2 p) {
            return view.xMin() < p.x + r && p.x - r < view.xMin() + view.width && view.yMin() < p.y + r &&
                   p.y - r < view.yMin() + view.height;
        };
        auto point = [&](int k) { return worm->GetDrawnPoint(k); };
        const int n = 4 * (fr - to) + 1;
        struct Slot {
            int slot;
            bool glow;
            Vector2 centre;
        };
        std::vector<Slot> slots;
        for (int i = 0; i < n; ++i) {
            const int ip = 4 * fr - i, k = ip / 4, j = ip % 4;
            Vector2 p = point(k);
            bool drawn = visible(p);
            if (j != 0) {
                const Vector2 a = point(k - 1), b = point(k), c = point(k + 1), d = point(k + 2);
                p = j == 1 ? WormMeshManager::Curve1(a, b, c, d)
                           : (j == 2 ? WormMeshManager::Curve2(a, b, c, d) : WormMeshManager::Curve3(a, b, c, d));
                drawn = (visible(point(k)) || visible(point(k + 1))) && visible(p);
            }
            if (!drawn) continue;
            slots.push_back({WormMeshManager::GlowIndexOffset(i), true, p});
            slots.push_back({WormMeshManager::BaseIndexOffset(i, n), false, p});
        }
        std::sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.slot < b.slot; });
        for (std::size_t s = 0; s < slots.size(); ++s) {
            const int quad = q0 + static_cast<int>(s);
            const Region& region = slots[s].glow ? *atlas.glow : *atlas.base;
            const QuadInfo q = Quad(quad, region);
            EXPECT_FALSE(q.empty) << "quad " << quad;
            EXPECT_FLOAT_EQ(q.tx0, std::max(0.0f, region.tx0))
                << "quad " << quad << (slots[s].glow ? " should be a glow" : " should be a base");
            EXPECT_NEAR(q.centre.x, slots[s].centre.x, 1e-4) << "quad " << quad;
            EXPECT_NEAR(q.centre.y, slots[s].centre.y, 1e-4) << "quad " << quad;
        }
        return static_cast<int>(slots.size());
    }

    test::Atlas atlas;
    VirtualFrameClock engineClock, meshClock;
    FrameLoop loop{engineClock};
    Scheduler scheduler{loop};
    Engine::Scene scene;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Worm> worm;
    WorldDrawList list;
    WormMeshManager::Context context;
    std::unique_ptr<WormMeshManager> manager;
};

TEST(WormMeshManagerMath, ColorComponentToByte) {
    const struct {
        float in;
        int out;
    } cases[] = {
        {-0.2f, 0}, {1.7f, 255}, {0.5f, 128}, {0.01f, 3},
        {0.0f, 0},  {1.0f, 255}, {NAN, 0},    {2.5f / 255.0f, 2},  // 2.5 rounds to even
    };
    for (const auto& c : cases) EXPECT_EQ(WormMeshManager::ColorComponentToByte(c.in), c.out) << c.in;
}

TEST(WormMeshManagerMath, SplineWeightsGiveQuarterPointsBothWays) {
    const Vector2 a{0, 0}, b{1, 2}, c{3, 1}, d{4, 5};
    EXPECT_EQ(WormMeshManager::Curve1(a, b, c, d), WormMeshManager::Curve3(d, c, b, a));
    const Vector2 mid = WormMeshManager::Curve2(a, b, c, d);
    EXPECT_FLOAT_EQ(mid.x, (-a.x + 9 * b.x + 9 * c.x - d.x) / 16);
    EXPECT_FLOAT_EQ(mid.y, (-a.y + 9 * b.y + 9 * c.y - d.y) / 16);
    // On evenly spaced collinear points the curves land on the quarters.
    EXPECT_FLOAT_EQ(WormMeshManager::Curve1({-1, 0}, {0, 0}, {1, 0}, {2, 0}).x, 0.25f);
    EXPECT_FLOAT_EQ(WormMeshManager::Curve3({-1, 0}, {0, 0}, {1, 0}, {2, 0}).x, 0.75f);
}

// Four control points along +x, head at x = 0: one batch of N = 13 inter points after the
// head quads. Inter point IP sits at x = IP / 4, and its local index is i = 12 - IP.
TEST_F(WormMeshTest, SlotLayoutOfThirteenInterPoints) {
    ShapeWorm(*worm, StraightLine(4, {0, 0}, {1, 0}));
    manager->UpdateMesh(Everything());
    const int q0 = HeadQuads();
    ASSERT_EQ(manager->GetQuadCount(), q0 + 26);

    // The slot order the layout promises: glows 0-8, then base 0, glow 9, base 1, glow 10,
    // base 2, glow 11, base 3, glow 12, then bases 4-12.
    struct Slot {
        bool glow;
        int i;
    };
    std::vector<Slot> want;
    for (int i = 0; i <= 8; ++i) want.push_back({true, i});
    for (int i = 0; i <= 3; ++i) {
        want.push_back({false, i});
        want.push_back({true, i + 9});
    }
    for (int i = 4; i <= 12; ++i) want.push_back({false, i});
    ASSERT_EQ(want.size(), 26u);
    for (int s = 0; s < 26; ++s) {
        const Region& r = want[s].glow ? *atlas.glow : *atlas.base;
        const QuadInfo q = Quad(q0 + s, r);
        ASSERT_FALSE(q.empty) << "slot " << s;
        EXPECT_FLOAT_EQ(q.tx0, std::max(0.0f, r.tx0))
            << "slot " << s << (want[s].glow ? " should be a glow" : " should be a base");
        EXPECT_NEAR(q.centre.x, 3.0f - want[s].i / 4.0f, 1e-4) << "slot " << s;
        EXPECT_NEAR(q.centre.y, 0.0f, 1e-4);
        // Scale vectors point headward (-x) with the segment radius; glows pulse around 1.5x.
        EXPECT_NEAR(std::fabs(q.angle), 3.14159265f, 1e-4);
        const float radius = worm->GetSegmentRadius() * (want[s].glow ? 1.5f : 1.0f);
        EXPECT_NEAR(q.scaleLength, radius, 1e-4) << "slot " << s;
    }
    // Sub-meshes: abilities, then wear, then the body.
    EXPECT_EQ(Sub(2).indexStart, 0);
    EXPECT_EQ(Sub(2).indexCount, 66);
    EXPECT_EQ(Sub(1).indexStart, 66);
    EXPECT_EQ(Sub(1).indexCount, 6 * manager->GetWearQuads());
    EXPECT_EQ(Sub(0).indexStart, 6 * q0);
    EXPECT_EQ(Sub(0).indexCount, 6 * 26);
    EXPECT_EQ(manager->GetMesh()->Bounds(), Everything());
}

TEST_F(WormMeshTest, NothingVisibleGivesAnEmptyMesh) {
    ShapeWorm(*worm, StraightLine(20, {0, 0}, {1, 0}));
    const Rect far{100, 100, 10, 10};
    manager->UpdateMesh(far);
    EXPECT_EQ(manager->GetQuadCount(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Sub(i).indexCount, 0) << i;
    EXPECT_EQ(manager->GetMesh()->Bounds(), far);
}

TEST_F(WormMeshTest, HeadOffScreenPutsTheBodyFirstInSubMeshZero) {
    ShapeWorm(*worm, StraightLine(20, {0, 0}, {1, 0}));
    const Rect view{5, -2, 100, 4};  // P(0) .. P(4) are off to the left
    manager->UpdateMesh(view);
    // P(5) .. P(19) visible, flags 4 .. 19: one batch from slot 0, its points left of the view
    // taking none.
    const int q = ExpectBatch(0, 19, 4, view);
    EXPECT_LT(q, 2 * (4 * 15 + 1));
    EXPECT_EQ(manager->GetQuadCount(), q);
    EXPECT_EQ(Sub(0).indexStart, 0);
    EXPECT_EQ(Sub(0).indexCount, 6 * q);
    EXPECT_EQ(Sub(1).indexCount, 0);
    EXPECT_EQ(Sub(2).indexCount, 0);
    // Quad 0 is the glow of the batch's tail end, control point 19.
    EXPECT_NEAR(Quad(0, *atlas.glow).centre.x, 19.0f, 1e-4);
}

TEST_F(WormMeshTest, OneVisiblePointMakesABatchOfThreeControlPoints) {
    ShapeWorm(*worm, StraightLine(10, {0, 0}, {1, 0}));
    const Rect view{4.9f, -1, 0.2f, 2};
    manager->UpdateMesh(view);
    // Flags 4, 5, 6: N = 9 inter points, of which x = 4.75, 5, 5.25 pass the test with the
    // bounding radius of weight 1: their three glows, then their three bases.
    EXPECT_EQ(ExpectBatch(0, 6, 4, view), 6);
    EXPECT_EQ(manager->GetQuadCount(), 6);
}

TEST_F(WormMeshTest, FullTwoHundredPointWormUsesExactlyTheCapacity) {
    ShapeWorm(*worm, StraightLine(200, {0, 0}, {0.5f, 0}), 4000.0f);
    ASSERT_EQ(worm->GetPointsCount(), 200);
    manager->UpdateMesh(Everything());
    EXPECT_EQ(manager->GetQuadCount(), HeadQuads() + 1594);
    EXPECT_EQ(manager->GetQuadCount(), manager->GetCapacityQuads());
    EXPECT_EQ(manager->GetMesh()->VertexCount(), 4 * manager->GetCapacityQuads());
}

// Along a straight worm the opaque bases drawn after a glow cover its middle band: such a glow
// is drawn as the bands beside it (and its tail-side part in three pieces), one or four quads
// more, none of them over the covered band; near the tail, where fewer bases follow, glows stay
// whole.
TEST_F(WormMeshTest, GlowsDrawTheirBandsBesideTheCoverOfTheBasesDrawnAfterThem) {
    ShapeWorm(*worm, StraightLine(30, {0, 0}, {0.5f, 0}), 20.0f);
    const int points = 4 * 29 + 1;
    manager->SetGlowCutToVisible(true);
    manager->UpdateMesh(Everything());
    const int glows = manager->GetSplitGlowCount();
    EXPECT_GT(glows, points / 2);
    EXPECT_LT(glows, points);
    const int extra = manager->GetQuadCount() - HeadQuads() - 2 * points;
    EXPECT_GE(extra, glows);
    EXPECT_LE(extra, 4 * glows);
    // Whole quads and the middle of a tail-side part cross the spine (y = 0); the bands beside
    // a covered middle keep clear of it, two or four for every quad cut.
    const float r = worm->GetSegmentRadius();
    int bands = 0;
    for (int q = HeadQuads(); q < manager->GetQuadCount(); ++q) {
        const auto v = manager->GetVertexData().subspan(4 * static_cast<std::size_t>(q), 4);
        float y0 = v[0].posY, y1 = v[0].posY;
        for (const auto& corner : v) {
            y0 = std::min(y0, corner.posY);
            y1 = std::max(y1, corner.posY);
        }
        if (y0 < 0.0f && y1 > 0.0f) continue;
        ++bands;
        EXPECT_GT(std::min(std::fabs(y0), std::fabs(y1)), 0.2f * r) << "quad " << q << ": a band next to no cover";
    }
    EXPECT_GE(bands, 2 * glows);
    EXPECT_LE(bands, 4 * glows);
    // Without the cut the same worm draws two quads a point.
    manager->SetGlowCutToVisible(false);
    manager->UpdateMesh(Everything());
    EXPECT_EQ(manager->GetSplitGlowCount(), 0);
    EXPECT_EQ(manager->GetQuadCount(), HeadQuads() + 2 * points);
}

TEST_F(WormMeshTest, TwoStretchesGiveTwoBatchesTailSideFirst) {
    // A hairpin: out along y = 0, back along y = 3; the view holds both ends but not the bend.
    std::vector<Vector2> points = StraightLine(11, {0, 0}, {1, 0});
    for (int i = 10; i >= 0; --i) points.push_back({static_cast<float>(i), 3.0f});
    ShapeWorm(*worm, points);
    const Rect view{-1, -1, 3, 5};
    manager->UpdateMesh(view);
    // Visible: P0..P2 (head side) and P19..P21 (tail side); flags 0..3 and 18..21.
    const int q0 = HeadQuads();
    const int tail = ExpectBatch(q0, 21, 18, view);
    const int head = ExpectBatch(q0 + tail, 3, 0, view);
    EXPECT_EQ(manager->GetQuadCount(), q0 + tail + head);
    EXPECT_NEAR(Quad(q0, *atlas.glow).centre.y, 3.0f, 1e-4);  // the tail, control point 21
    EXPECT_NEAR(Quad(q0, *atlas.glow).centre.x, 0.0f, 1e-4);
    EXPECT_NEAR(Quad(q0 + tail, *atlas.glow).centre.y, 0.0f, 1e-4);
}

TEST_F(WormMeshTest, SegmentWithBothEndsCulledDrawsNoneOfItsInterPoints) {
    // A narrow strip around x = 0: P0 and P3 inside, P1 and P2 outside, and the midpoint of
    // segment 1-2, inter point 6, lies inside the strip.
    ShapeWorm(*worm, {{0, 0}, {5, 5}, {-5, 10}, {0, 15}});
    const Rect strip{-1, -1, 2, 17};
    const Vector2 mid = WormMeshManager::Curve2({0, 0}, {5, 5}, {-5, 10}, {0, 15});
    ASSERT_TRUE(strip.Contains(mid));
    manager->UpdateMesh(strip);
    const int q0 = HeadQuads();
    // One batch, flags 0..3: P1 (ip 4) and P2 (ip 8) fail the test and 5, 6 and 7 are skipped
    // without one, so the gap sits where the delayed bases meet the glows.
    const int q = ExpectBatch(q0, 3, 0, strip);
    EXPECT_LE(q, 2 * (13 - 5));
    EXPECT_EQ(manager->GetQuadCount(), q0 + q);
    for (int s = 0; s < q; ++s) EXPECT_GT((Quad(q0 + s, *atlas.base).centre - mid).Length(), 1e-3f) << s;
}

// The worm's frame step builds its mesh only when a control point comes near the view; a worm
// out of view draws nothing, also right after a frame in which it was drawn.
TEST(WormMeshFrameStep, AWormOutOfViewIsNotWalkedAndDrawsNothing) {
    test::Atlas atlas;
    const std::shared_ptr<const AssetsResources> resources = test::SmallResources(atlas.texture);
    VirtualFrameClock clock;
    FrameLoop loop{clock};
    Scheduler scheduler{loop};
    WorldDrawList list;
    WormMeshManager::Context context;
    context.drawList = &list;
    context.clock = &clock;
    context.abilityRegions = atlas.Abilities();
    context.currentResources = [&] { return resources; };
    WormMeshManager::Factory factory(context);
    Engine::Scene scene;
    scene.clock = &clock;
    scene.scheduler = &scheduler;
    scene.wormMeshManagerFactory = &factory;
    Engine engine(scene);
    auto worm = engine.CreateWorm("worm 3", false);
    ShapeWorm(*worm, StraightLine(10, {0, 0}, {1, 0}));  // head at x = 0, tail at x = 9
    worm->SetVisible(true);
    auto& mesh = dynamic_cast<WormMeshManager&>(worm->MeshManager());
    ASSERT_TRUE(mesh.IsInitialized());
    const float r = worm->GetSegmentBoundingRadius();
    const struct {
        Rect view;
        bool drawn;
    } cases[] = {
        {{9 + r - 0.01f, -1, 5, 2}, true},                                     // the tail's circle just reaches in
        {{9 + r + 0.01f, -1, 5, 2}, false},                                    // just past it
        {{-1, -r + 0.01f - 5, 20, 5}, true},                                   // below, the body's circles reach in
        {{-1, -r - 0.01f - 5, 20, 5}, false}, {{-1, r - 0.01f, 20, 5}, true},  // above
        {{-1, r + 0.01f, 20, 5}, false},
    };
    for (const auto& c : cases) {
        worm->UpdateKinematics(1.0f, c.view);
        EXPECT_EQ(mesh.GetQuadCount() > 0, c.drawn) << c.view.xMin() << ", " << c.view.yMin();
        if (!c.drawn) {
            for (int i = 0; i < 3; ++i) EXPECT_EQ(mesh.GetMesh()->GetSubMesh(i).indexCount, 0) << i;
        }
        EXPECT_EQ(mesh.GetMesh()->Bounds(), c.view);
    }
}

TEST_F(WormMeshTest, MagnetRingsAtTimeZero) {
    ShapeWorm(*worm, StraightLine(4, {0, 0}, {1, 0}));
    worm->GetAbilities()[Ability::MAGNETIC_TYPE] = Ability(Ability::MAGNETIC_TYPE);
    worm->GetAbilities()[Ability::MAGNETIC_TYPE].enabled = true;
    engineClock.Advance(2.0);  // the aura fades in at 1 per second
    worm->UpdateAppearance();
    ASSERT_FLOAT_EQ(worm->GetMagnetOpacityDrawen(), 1.0f);
    ASSERT_FLOAT_EQ(meshClock.TimeSec(), 0.0f);
    manager->UpdateMesh(Everything());
    const float scales[4] = {3.0f, 2.375f, 1.75f, 1.125f};
    const float factors[4] = {0.0f, 0.70710678f, 1.0f, 0.70710678f};
    const float opacity = worm->GetDrawnOpacity();
    for (int k = 0; k < 4; ++k) {
        const QuadInfo q = Quad(k, *atlas.magnet);
        EXPECT_NEAR(q.scaleLength, scales[k] * worm->GetSegmentRadius(), 1e-4) << k;
        EXPECT_EQ(q.opacity, WormMeshManager::ColorComponentToByte(factors[k] * opacity)) << k;
        EXPECT_NEAR(q.centre.x, 0.0f, 2e-2);  // placed at the head
    }
    // Without the flex and speed abilities their quads are drawn fully transparent.
    for (int k = 4; k <= 10; ++k) EXPECT_EQ(Quad(k, *atlas.flexA).opacity, 0) << k;
    // Wear quads follow at full opacity: eyes then mouth.
    EXPECT_FLOAT_EQ(Quad(11, *atlas.eyes).tx0, atlas.eyes->tx0);
    EXPECT_FLOAT_EQ(Quad(12, *atlas.mouth).tx0, atlas.mouth->tx0);
    EXPECT_EQ(Quad(11, *atlas.eyes).opacity, 255);
}

TEST_F(WormMeshTest, InitializeTwiceRebuildsEverything) {
    const auto firstId = manager->GetInitializationId();
    const Mesh* firstMesh = manager->GetMesh();
    WormLookResources more = atlas.Look();
    more.hatRegions = std::make_shared<const std::vector<RegionPtr>>(std::vector<RegionPtr>{atlas.eyes, atlas.mouth});
    manager->Initialize(more);
    EXPECT_NE(manager->GetInitializationId(), firstId);  // 1 in 2^32 to fail
    EXPECT_EQ(manager->GetWearQuads(), 4);
    EXPECT_EQ(manager->GetCapacityQuads(), 4 + WormMeshManager::FIXED_QUADS);
    EXPECT_EQ(manager->GetMeshRenderer().GetMesh(), manager->GetMesh());
    (void)firstMesh;

    manager->Dispose();
    EXPECT_FALSE(manager->IsInitialized());
    EXPECT_FALSE(manager->GetMeshRenderer().Enabled());
    EXPECT_EQ(manager->GetMeshRenderer().GetMesh(), nullptr);
    manager->UpdateMesh(Everything());  // a no-op now
    manager->Dispose();                 // and so is this
}

TEST_F(WormMeshTest, RegionsWithoutAtlasDrawNothingAndEmptySkinsDoNotCrash) {
    WormLookResources look = atlas.Look();
    look.hatRegions = std::make_shared<const std::vector<RegionPtr>>(std::vector<RegionPtr>{Region::Zero()});
    look.skinGlowRegions = std::make_shared<const std::vector<RegionPtr>>();
    manager->Initialize(look);
    ShapeWorm(*worm, StraightLine(4, {0, 0}, {1, 0}));
    manager->UpdateMesh(Everything());
    EXPECT_TRUE(Quad(13, *atlas.eyes).empty);                // the hat slot: eyes, mouth, hat
    EXPECT_TRUE(Quad(HeadQuads(), *atlas.glow).empty);       // glow without glow regions
    EXPECT_FALSE(Quad(HeadQuads() + 9, *atlas.base).empty);  // base 0 still drawn
}

TEST_F(WormMeshTest, SortingFollowsTheWormAndItsId) {
    WormConfig config;
    config.id = -5;
    worm->SetConfig(config);
    manager->Initialize(atlas.Look());
    EXPECT_EQ(manager->GetMeshRenderer().SortingLayer(), SortingLayers::WORMS);
    EXPECT_EQ(manager->GetMeshRenderer().SortingOrder(), 32763);
    auto own = engine->CreateWorm("own", true);
    WormMeshManager ownMesh(*own, context);
    EXPECT_EQ(ownMesh.GetMeshRenderer().SortingLayer(), SortingLayers::THIS_WORM);
    EXPECT_EQ(ownMesh.GetMeshRenderer().SortingOrder(), 0);
}

// The whole path: worm mesh, materials and camera into pixels.
TEST_F(WormMeshTest, DrawnWormColoursTheHeadPixels) {
    atlas.texture.Fill({0, 0, 0, 0});
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) atlas.texture.SetPixel(x, y, {255, 0, 0, 255});  // the base region
    }
    atlas.texture.Apply();
    ShapeWorm(*worm, StraightLine(10, {0, 0}, {0.5f, 0}), 10.0f);
    Camera camera;
    camera.SetViewport(64, 64);
    camera.SetOrthographic(4, 4);
    camera.SetPosition({2, 0});
    manager->UpdateMesh(camera.ViewRect());
    SoftwareRenderer out(64, 64);
    out.BeginFrame(Color::Black());
    list.Draw(out, camera);
    out.Present();
    EXPECT_EQ(list.LastStats().drawCalls, 3);
    const Vector2 body = camera.WorldToPixel({2.0f, 0.0f});
    const Vector2 away = camera.WorldToPixel({2.0f, 3.0f});
    EXPECT_EQ(out.PresentedPixel(int(body.x), int(body.y)), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(out.PresentedPixel(int(away.x), int(away.y)), (Color32{0, 0, 0, 255}));
}

}  // namespace
}  // namespace zq
