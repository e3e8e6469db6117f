/*
 * Checks the numeric helpers of MathUtils (angles, clamping, vector lengths, smoothing and random
 * choice) and the Bezier curves. Expected values are mostly worked out by hand from easy inputs
 * such as the 3-4-5 triangle. Random results are checked by range and by content, and curve slopes
 * against differences of the curve itself.
 */
#include "shell/MathUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "shell/Bezier.h"

namespace zq {
namespace {

// Compares bits, so a constant that is off by one rounding step fails. The two differ by one in
// the exponent field, which is exactly a doubling.
TEST(MathUtils, ConstantsAreTheExactFloatBits) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(MathUtils::PIf), 0x40490FDBu);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(MathUtils::PI2f), 0x40C90FDBu);
}

TEST(MathUtils, NormDirMapsIntoOneTurn) {
    const float pi = MathUtils::PIf;
    struct Case {
        float in, out;
    };
    // 7 is more than one turn and leaves about 0.717; -7 leaves one turn minus that, about 5.566.
    for (const Case& c : {Case{-pi / 2, 3 * pi / 2}, Case{7.0f, 7.0f - MathUtils::PI2f}, Case{0.0f, 0.0f},
                          Case{-7.0f, MathUtils::PI2f - (7.0f - MathUtils::PI2f)}, Case{1.0f, 1.0f}})
        EXPECT_NEAR(MathUtils::NormDir(c.in), c.out, 1e-5f) << c.in;
    // Tiny negative angles round to exactly one turn, as the steering byte expects.
    EXPECT_EQ(MathUtils::NormDir(-1e-9f), MathUtils::PI2f);
}

TEST(MathUtils, MinMaxClampsAndCentresNonFinite) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float v, expected;
    };
    // Infinity is not clamped to the nearer limit: like NaN it gives the middle, (0 + 1) / 2 =
    // 0.5.
    for (const Case& c : {Case{std::nanf(""), 0.5f}, Case{inf, 0.5f}, Case{-inf, 0.5f}, Case{2.0f, 1.0f},
                          Case{-1.0f, 0.0f}, Case{0.25f, 0.25f}})
        EXPECT_EQ(MathUtils::MinMax(c.v, 0.0f, 1.0f), c.expected) << c.v;
}

TEST(MathUtils, LengthHelpers) {
    // The vector {3, 4} has length 5, so cutting it to 1 gives {0.6, 0.8} and adding 5 doubles it.
    // A zero vector has no direction and must stay zero, not become NaN.
    auto near = [](Vector2 a, Vector2 b) { return std::abs(a.x - b.x) < 1e-5f && std::abs(a.y - b.y) < 1e-5f; };
    EXPECT_TRUE(near(MathUtils::MinLengthApprox({3, 4}, 10), {3, 4}));
    EXPECT_TRUE(near(MathUtils::MinLengthApprox({3, 4}, 1), {0.6f, 0.8f}));
    EXPECT_TRUE(near(MathUtils::MinLengthApprox({0, 0}, 1), {0, 0}));
    EXPECT_TRUE(near(MathUtils::AddLengthApprox({3, 4}, 5), {6, 8}));
    EXPECT_TRUE(near(MathUtils::AddLengthApprox({0, 0}, 5), {0, 0}));
    EXPECT_TRUE(near(MathUtils::Vec2Resize({3, 4}, 10), {6, 8}));
    EXPECT_FLOAT_EQ(MathUtils::FastHypot(3, 4), 5);
    EXPECT_FLOAT_EQ(MathUtils::SelfDotProduct({3, 4}), 25);
    EXPECT_NEAR(MathUtils::ToAngle({0, 2}), MathUtils::PIf / 2, 1e-6f);
}

TEST(MathUtils, LinearApproachIsFrameRateIndependent) {
    EXPECT_NEAR(MathUtils::LinearApproach(10, 0, 0.033333f, 0.5f, 0.033333f), 5.0f, 1e-4f);
    // Two half steps land where one whole step does.
    const float half = MathUtils::LinearApproach(10, 0, 0.05f, 0.5f, 0.1f);
    EXPECT_NEAR(MathUtils::LinearApproach(half, 0, 0.05f, 0.5f, 0.1f), 5.0f, 1e-4f);
    EXPECT_FLOAT_EQ(MathUtils::Lerp(2.0f, 4.0f, 1.5f), 5.0f);  // not clamped
}

TEST(MathUtils, RandomStaysInRangeAndShuffleKeepsElements) {
    // A fixed seed makes the run repeatable.
    MathUtils::Seed(7);
    for (int i = 0; i < 10000; ++i) {
        const float r = MathUtils::Random();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        const Vector2 p = MathUtils::RandomPolar({1, 1}, 2, 3);
        const float d = MathUtils::FastHypot(p - Vector2{1, 1});
        ASSERT_GE(d, 2.0f - 1e-4f);
        ASSERT_LE(d, 3.0f + 1e-4f);
    }
    std::vector<int> one{42};
    auto& same = MathUtils::Shuffle(one);
    EXPECT_EQ(&same, &one);
    EXPECT_EQ(one, std::vector<int>{42});
    std::vector<int> many{1, 2, 3, 4, 5, 6, 7, 8};
    MathUtils::Shuffle(many);
    // Sorting removes the order, so this shows that no element was lost or doubled, not that the
    // order changed.
    std::sort(many.begin(), many.end());
    EXPECT_EQ(many, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // An empty list gives the default value, and asking for more elements than exist gives them
    // all.
    EXPECT_EQ(MathUtils::RandomValue(std::vector<int>{}), 0);
    EXPECT_EQ(MathUtils::RandomValueSet(std::vector<int>{1, 2, 3}, 2).size(), 2u);
    EXPECT_EQ(MathUtils::RandomValueSet(std::vector<int>{1, 2, 3}, 9).size(), 3u);
}

TEST(Bezier, CurvesHitTheirEndsAndDerivativesMatchFiniteDifferences) {
    const std::vector<Vector2> p{{0, 0}, {1, 2}, {3, 3}, {4, 0}};
    const std::vector<float> f{0, 1, 3, 4};
    // F3 uses only the first three of the four points, so it ends at p[2].
    EXPECT_EQ(Bezier::F3(std::span<const Vector2>(p), 0.0f), p[0]);
    EXPECT_EQ(Bezier::F3(std::span<const Vector2>(p), 1.0f), p[2]);
    EXPECT_EQ(Bezier::F4(std::span<const Vector2>(p), 1.0f), p[3]);
    EXPECT_FLOAT_EQ(Bezier::F2(std::span<const float>(f), 0.25f), 0.25f);
    const float h = 1e-3f;
    for (float t : {0.1f, 0.5f, 0.9f}) {
        // The slope is compared with a central difference. For 0, 1, 3 the curve is 2t + t², so
        // its slope at 0.5 is 3. A much smaller h would let float rounding swamp the difference.
        EXPECT_NEAR(Bezier::D3(std::span<const float>(f), t),
                    (Bezier::F3(std::span<const float>(f), t + h) - Bezier::F3(std::span<const float>(f), t - h)) / (2 * h), 1e-2f);
        EXPECT_NEAR(Bezier::D4(std::span<const float>(f), t),
                    (Bezier::F4(std::span<const float>(f), t + h) - Bezier::F4(std::span<const float>(f), t - h)) / (2 * h), 1e-2f);
    }
    EXPECT_FLOAT_EQ(Bezier::D2(std::span<const float>(f), 0.3f), 1.0f);
}

}  // namespace
}  // namespace zq
