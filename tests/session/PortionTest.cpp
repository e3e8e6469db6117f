#include "SessionFixture.h"

namespace zq::test {
namespace {

class PortionTest : public SessionTest {
protected:
    std::unique_ptr<Portion> Make(std::uint32_t id, float radius, int skin = 1) {
        auto p = engine.CreatePortion("p");
        p->SetConfig({static_cast<std::int32_t>(id), 0, radius, static_cast<std::uint8_t>(skin)});
        p->SetVisible(true);
        return p;
    }
    void Step(Portion& p, int frames) {
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            p.UpdateAppearance();
            p.UpdateKinematics();
        }
    }
};

TEST_F(PortionTest, IdPlacesThePortion) {
    const float R = 510.0f;  // 1.02 x the default world radius
    struct Case {
        std::uint32_t id;
        Vector2 at;
    };
    const Case cases[] = {
        {0x80008000u, {0, 0}},
        {0, {-R, -R}},
        {0xFFFFFFFFu, {(65535.0f / 32768.0f - 1) * R, (65535.0f / 32768.0f - 1) * R}},
        {0x40000000u, {-R, -R / 2}},
    };
    for (const auto& c : cases) {
        auto p = Make(c.id, 0.2f);
        EXPECT_FLOAT_EQ(p->GetDrawnPosition().x, c.at.x) << std::hex << c.id;
        EXPECT_FLOAT_EQ(p->GetDrawnPosition().y, c.at.y) << std::hex << c.id;
        EXPECT_EQ(p->targetPosition, p->GetDrawnPosition());
    }
}

TEST_F(PortionTest, GrowsToItsCappedRadii) {
    struct Case {
        float radius;
        int skin;
        float base, glow;
    };
    const Case cases[] = {{0.2f, 1, 0.2f, 0.3f}, {4.0f, 1, 0.5f, 2.5f}, {0.05f, 80, 0.5f, 1.5f}, {9.0f, 200, 0.5f, 1.5f}};
    clock.SetFrameDelta(0.1);
    for (const auto& c : cases) {
        auto p = Make(1, c.radius, c.skin);
        Step(*p, 25);
        EXPECT_FLOAT_EQ(p->GetDrawnBaseRadius(), c.base);
        EXPECT_FLOAT_EQ(p->GetDrawnGlowRadius(), c.glow);
        EXPECT_FLOAT_EQ(p->GetBoundingRadius(), std::max(c.base, c.glow));
        EXPECT_FLOAT_EQ(p->GetDrawnOpacity(), 1.0f);
    }
}

TEST_F(PortionTest, DeletedPortionFadesInTwoThirdsOfASecond) {
    clock.SetFrameDelta(1.0 / 30.0);
    auto p = Make(1, 0.2f);
    p->alive = false;
    p->targetOpacity = 0;
    Step(*p, 19);
    EXPECT_TRUE(p->IsVisible());
    Step(*p, 2);
    EXPECT_FALSE(p->IsVisible());
}

TEST_F(PortionTest, EatenPortionGlidesTowardsTheMouth) {
    clock.SetFrameDelta(1.0 / 30.0);
    auto p = Make(0x80008000u, 0.2f);
    p->alive = false;
    p->targetOpacity = 0;
    p->targetRadius *= 0.1f;
    p->targetPosition = {3, 0};
    float x = 0;
    while (p->IsVisible()) {
        x = p->GetDrawnPosition().x;
        Step(*p, 1);
    }
    EXPECT_NEAR(x, 1.33f, 0.07f);
}

TEST_F(PortionTest, EngineDropsFadedPortionsAndReplacesDuplicates) {
    Bytes create = Bytes{}.u8(1).i16(100).u8(1).i32(5).coord(0.2f).u8(0).raw({0, 0, 0, 0, 0, 0, 0});
    Feed(create);
    Portion* first = engine.GetPortionsDict().at(5).get();
    Feed(Bytes{}.u8(1).i16(100).u8(1).i32(5).coord(0.4f).u8(0).raw({0, 0, 0, 0, 0, 0, 0}).raw({0, 0x80, 0, 0, 0x80, 0, 0, 0}));
    ASSERT_EQ(engine.GetPortionsDict().size(), 1u);
    EXPECT_NE(engine.GetPortionsDict().at(5).get(), first);
    // A delete swells the portion by half and fades it; the engine then drops it.
    Feed(Bytes{}.u8(1).i16(100).u8(0).u8(1).i32(5).raw({0, 0, 0, 0, 0, 0}).raw({0, 0x80, 0, 0, 0x80, 0, 0, 0}));
    EXPECT_NEAR(engine.GetPortionsDict().at(5)->targetRadius, 0.6f, 0.002f);
    clock.SetFrameDelta(0.1);
    for (int i = 0; i < 6; ++i) {
        Frames(1);
        engine.UpdateDynamics();
    }
    EXPECT_EQ(engine.GetPortionsDict().size(), 1u);
    Frames(1);
    engine.UpdateDynamics();
    EXPECT_TRUE(engine.GetPortionsDict().empty());
}

}  // namespace
}  // namespace zq::test
