/*
 * Checks how a portion is placed, grows, fades, glides and is recycled, all in simulated time.
 * Some tests own a portion directly and advance it frame by frame; others feed wire messages
 * through the decoder and let the engine store, update and drop it. Tests that run frames set the
 * frame delta first, because the expected results depend on elapsed time. The phase test runs no
 * frames and judges the distribution over many new portions.
 */
#include <cmath>
#include <numbers>

#include "SessionFixture.h"
#include "shell/MathUtils.h"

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
    // The frame runs first, so both updates work with the delta of the new frame.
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
    // The low 16 bits of the id give x and the high 16 bits give y, each as (half / 32768 - 1) *
    // R. For 0x40000000 the low half is 0, so x = -R; the high half is 16384, so y = (0.5 - 1) * R
    // = -R / 2.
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
        // The target equals the drawn position from the start, so a new portion does not glide
        // into place.
        EXPECT_EQ(p->targetPosition, p->GetDrawnPosition());
    }
}

TEST_F(PortionTest, GrowsToItsCappedRadii) {
    struct Case {
        float radius;
        int skin;
        float base, glow;
    };
    // With skin 1, radius 0.2 gives a glow of 0.3, while radius 4 stops at 0.5 and 2.5. Skins 80
    // and 200 end at 0.5 and 1.5 whether the config asks for 0.05 or 9.
    const Case cases[] = {{0.2f, 1, 0.2f, 0.3f}, {4.0f, 1, 0.5f, 2.5f}, {0.05f, 80, 0.5f, 1.5f}, {9.0f, 200, 0.5f, 1.5f}};
    clock.SetFrameDelta(0.1);
    for (const auto& c : cases) {
        auto p = Make(1, c.radius, c.skin);
        // 25 frames of 0.1 s make 2.5 s, long enough for the radii and the opacity to settle on
        // their final values.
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
    // The fade ends at about frame 20 (20 / 30 s). Looking at frames 19 and 21 keeps the check
    // clear of rounding at the boundary itself.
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
    // x is read before each step, so after the loop it holds the last position drawn while the
    // portion was still visible: about 1.33 of the 3 units to the target.
    while (p->IsVisible()) {
        x = p->GetDrawnPosition().x;
        Step(*p, 1);
    }
    EXPECT_NEAR(x, 1.33f, 0.07f);
}

TEST_F(PortionTest, EngineDropsFadedPortionsAndReplacesDuplicates) {
    Bytes create = Bytes{}.u8(1).i16(100).u8(1).i32(5).coord(0.2f).u8(0).raw({0, 0, 0, 0, 0, 0, 0});
    Feed(create);
    // Marking the old portion dead makes a replacement that kept its state show up below.
    engine.GetPortionsDict().Find(5)->alive = false;
    Feed(Bytes{}.u8(1).i16(100).u8(1).i32(5).coord(0.4f).u8(0).raw({0, 0, 0, 0, 0, 0, 0}).raw({0, 0x80, 0, 0, 0x80, 0, 0, 0}));
    ASSERT_EQ(engine.GetPortionsDict().size(), 1u);
    // The replacement is a fresh portion, however its object was come by.
    EXPECT_TRUE(engine.GetPortionsDict().Find(5)->alive);
    EXPECT_NEAR(engine.GetPortionsDict().Find(5)->targetRadius, 0.4f, 0.002f);
    // A delete swells the portion by half and fades it; the engine then drops it.
    Feed(Bytes{}.u8(1).i16(100).u8(0).u8(1).i32(5).raw({0, 0, 0, 0, 0, 0}).raw({0, 0x80, 0, 0, 0x80, 0, 0, 0}));
    EXPECT_NEAR(engine.GetPortionsDict().Find(5)->targetRadius, 0.6f, 0.002f);
    clock.SetFrameDelta(0.1);
    // Six frames reach 0.6 s, short of the two thirds of a second a fade takes, so the entry still
    // counts. The seventh reaches 0.7 s and the engine drops it.
    for (int i = 0; i < 6; ++i) {
        Frames(1);
        engine.UpdateDynamics();
    }
    EXPECT_EQ(engine.GetPortionsDict().size(), 1u);
    Frames(1);
    engine.UpdateDynamics();
    EXPECT_TRUE(engine.GetPortionsDict().empty());
}

// Phases are uniform in [0, 2pi), as the renderer expects: both ends of the bit range, then the
// mean, the spread over eight bins and the independence of the two phases over many portions.
TEST_F(PortionTest, PhasesAreUniformAndIndependent) {
    EXPECT_EQ(Portion::PhasesFromBits(0).glowPhase, 0.0f);
    EXPECT_EQ(Portion::PhasesFromBits(0).spinPhase, 0.0f);
    // Floats just below 2pi lie about 4.8e-7 apart, so rounding could lift the top bit pattern to
    // 2pi itself. The result must stay strictly below, yet within 1e-6.
    const Portion::Phases top = Portion::PhasesFromBits(~std::uint64_t{0});
    EXPECT_LT(top.glowPhase, MathUtils::PI2f);
    EXPECT_LT(top.spinPhase, MathUtils::PI2f);
    EXPECT_GT(top.glowPhase, MathUtils::PI2f - 1e-6f);

    constexpr int N = 40000;
    constexpr int BINS = 8;
    int glowBins[BINS] = {}, spinBins[BINS] = {};
    double glowSum = 0, spinSum = 0, product = 0;
    for (int i = 0; i < N; ++i) {
        auto p = engine.CreatePortion("p");
        const double g = p->GetGlowPhase(), s = p->GetSpinPhase();
        // These range checks are assertions because they also guard the bin index: a phase of
        // exactly 2pi would give bin 8, past the end of the arrays.
        ASSERT_GE(g, 0.0);
        ASSERT_LT(g, MathUtils::PI2f);
        ASSERT_GE(s, 0.0);
        ASSERT_LT(s, MathUtils::PI2f);
        ++glowBins[static_cast<int>(g / MathUtils::PI2f * BINS)];
        ++spinBins[static_cast<int>(s / MathUtils::PI2f * BINS)];
        glowSum += g;
        spinSum += s;
        // Sums the products of the deviations from the expected mean pi; divided by N this is the
        // covariance of the two phases.
        product += (g - std::numbers::pi) * (s - std::numbers::pi);
    }
    // Standard error of the mean: 2pi / sqrt(12 N) = 0.009; of a bin count: sqrt(N / 8 * 7 / 8) = 66.
    EXPECT_NEAR(glowSum / N, std::numbers::pi, 0.05);
    EXPECT_NEAR(spinSum / N, std::numbers::pi, 0.05);
    for (int b = 0; b < BINS; ++b) {
        // Each bin expects 40000 / 8 = 5000 portions, and 330 is five standard errors of 66.
        EXPECT_NEAR(glowBins[b], N / BINS, 330) << b;
        EXPECT_NEAR(spinBins[b], N / BINS, 330) << b;
    }
    // Correlation of the two phases (variance (2pi)^2 / 12 each): within 5 standard errors of 0.
    const double correlation = product / N / (4 * std::numbers::pi * std::numbers::pi / 12);
    EXPECT_NEAR(correlation, 0.0, 5.0 / std::sqrt(N));
}

// A portion that faded out is reused by the next create record: nothing of its old life shows.
TEST_F(PortionTest, AReusedPortionStartsFresh) {
    Feed(Bytes{}.u8(1).i16(100).u8(1).i32(5).coord(4.0f).u8(3).raw({0, 0, 0, 0, 0, 0, 0}));
    // The pointer is kept across the removal to compare with the object handed out later.
    Portion* old = engine.GetPortionsDict().Find(5);
    const float oldGlow = old->GetGlowPhase();
    Feed(Bytes{}.u8(1).i16(100).u8(0).u8(0).u8(1).i32(5).i16(0).raw({0, 0, 0, 0, 0}).raw({0, 0x80, 0, 0, 0x80, 0, 0, 0}));
    clock.SetFrameDelta(0.1);
    while (!engine.GetPortionsDict().empty()) {
        Frames(1);
        engine.UpdateDynamics();
    }
    // With exactly one spare waiting, the next create has to take it, which gives the pointer
    // comparison below its meaning.
    ASSERT_EQ(engine.GetPortionsDict().SpareCount(), 1u);
    Feed(Bytes{}
             .u8(1)
             .i16(100)
             .u8(1)
             .i32(0x80008000)
             .coord(0.2f)
             .u8(1)
             .raw({0, 0, 0, 0, 0, 0, 0})
             .raw({0, 0x80, 0, 0, 0x80, 0, 0, 0}));
    Portion* p = engine.GetPortionsDict().Find(static_cast<std::int32_t>(0x80008000));
    ASSERT_EQ(p, old);
    EXPECT_EQ(p->Name(), "Portion_80008000");
    EXPECT_TRUE(p->alive);
    EXPECT_TRUE(p->IsVisible());
    EXPECT_EQ(p->GetConfig().skin, 1);
    EXPECT_EQ(p->GetDrawnPosition(), Vector2(0, 0));
    EXPECT_EQ(p->targetOpacity, 1.0f);
    EXPECT_EQ(p->GetDrawnOpacity(), 1.0f);
    // Opacity starts at full but both radii start at zero, so a reused portion grows in again like
    // a new one.
    EXPECT_EQ(p->GetDrawnBaseRadius(), 0.0f);
    EXPECT_EQ(p->GetDrawnGlowRadius(), 0.0f);
    EXPECT_NEAR(p->targetRadius, 0.2f, 0.002f);
    EXPECT_NE(p->GetGlowPhase(), oldGlow);
}

}  // namespace
}  // namespace zq::test
