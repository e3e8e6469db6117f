/*
 * Drives single worms by hand and checks the three chains of points each one keeps: the newest
 * step, the step before it, and the drawn chain that follows both. Step moves the newest chain
 * into the previous one and computes a new one, and UpdateKinematics then pulls the drawn chain
 * towards a blend of the two. Weight decides the segment radius and the number of points, and
 * placing points overrides that number until a weight is set again. Time comes from the fixture's
 * clock, so the timed tests set a frame delta and run frames before they look at fades or the mesh
 * release.
 */
#include <cmath>

#include "SessionFixture.h"
#include "session/NullGameView.h"
#include "session/NullWormMeshManager.h"

namespace zq::test {
namespace {

class WormTest : public SessionTest {
protected:
    std::unique_ptr<Worm> NewWorm() { return engine.CreateWorm("w", false); }
    // Feeds the points to SetPoints through a generator that returns the next one on each call.
    // The index is not checked, so the count passed along must equal the number of points. The
    // lambda refers to locals and is valid only during this call.
    static void Place(Worm& w, std::vector<Vector2> pts) {
        std::size_t i = 0;
        w.SetPoints([&] { return pts[i++]; }, static_cast<int>(pts.size()));
    }
};

TEST_F(WormTest, WeightToSizeWorkedValues) {
    struct Case {
        float weight, radius;
        int points;
    };
    // A radius of -1 means that only the point count is checked. The count stops at 200 for huge
    // weights and falls to 3 for NaN. One worm runs through all rows, so the last row also shrinks
    // it from 200 points to 3.
    const Case cases[] = {
        {0.25f, 0.24759f, 3}, {1.0f, 0.26275f, 6}, {10.0f, 0.33678f, 23}, {1000.0f, 1.04600f, 180},
        {4000.0f, -1.0f, 200}, {1e9f, -1.0f, 200}, {NAN, -1.0f, 3},
    };
    auto worm = NewWorm();
    for (const auto& c : cases) {
        worm->SetWeight(c.weight);
        EXPECT_EQ(worm->GetPointsCount(), c.points) << c.weight;
        if (c.radius > 0) {
            EXPECT_NEAR(worm->GetSegmentRadius(), c.radius, 2e-5f) << c.weight;
            EXPECT_FLOAT_EQ(worm->GetSegmentBoundingRadius(), worm->GetSegmentRadius() * 1.325f);
        }
    }
    worm->SetWeight(0.25f);
    EXPECT_FLOAT_EQ(worm->GetScore(), 12.5f);
    // The same weight again, after points of another count were placed: the weight's count holds.
    const float radius = worm->GetSegmentRadius();
    Place(*worm, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    worm->SetWeight(0.25f);
    EXPECT_EQ(worm->GetPointsCount(), 3);
    EXPECT_EQ(worm->GetSegmentRadius(), radius);
}

TEST_F(WormTest, GrowingCopiesTheOldLastPoint) {
    auto worm = NewWorm();
    worm->SetWeight(0.25f);
    Place(*worm, {{0, 0}, {1, 0}, {2, 5}});
    worm->SetWeight(1.0f);
    ASSERT_EQ(worm->GetPointsCount(), 6);
    // Growing from 3 points to 6 fills indices 3 to 5 of all three chains with the old tail (2,
    // 5), so new segments start folded up at the tail.
    for (int i = 3; i < 6; ++i) {
        EXPECT_EQ(worm->LastPoints()[static_cast<std::size_t>(i)], (Vector2{2, 5}));
        EXPECT_EQ(worm->PastPoints()[static_cast<std::size_t>(i)], (Vector2{2, 5}));
        EXPECT_EQ(worm->DrawnPoints()[static_cast<std::size_t>(i)], (Vector2{2, 5}));
    }
}

// The previous and the newest chain, checked against plain copies of them through steps that
// move and steps that do not, growth and shrinking in between, and points placed anew.
TEST_F(WormTest, ChainsKeepThePreviousStepThroughEveryKindOfChange) {
    auto worm = NewWorm();
    std::vector<Vector2> past, last;
    auto place = [&](std::vector<Vector2> pts) {
        Place(*worm, pts);
        past = last = pts;
    };
    // The old count is read before the weight changes, because the old last point of each chain is
    // the fill value for growth. When shrinking, resize just cuts the tail.
    auto weigh = [&](float weight) {
        const std::size_t old = static_cast<std::size_t>(worm->GetPointsCount());
        worm->SetWeight(weight);
        const std::size_t count = static_cast<std::size_t>(worm->GetPointsCount());
        past.resize(count, past[old - 1]);
        last.resize(count, last[old - 1]);
    };
    auto step = [&](float x, float y) {
        worm->Step(x, y, false);
        // The copy comes before the length test, so a step that stands still also makes both
        // chains equal.
        past = last;
        const float length = (Vector2{x, y} - last[0]).Length();
        // Written as a negation so that a NaN length ends the step as well.
        if (!(length > 0.0f)) return;
        const float k = worm->GetSegmentRadius() / (length + worm->GetSegmentRadius()), c = 1.0f - 2.0f * k;
        Vector2 p = last[0];
        last[0] = {x, y};
        // Here p is the predecessor's old position and last[i - 1] its new one, so q must save the
        // point before it is overwritten. The weights k, k and c add up to 1.
        for (std::size_t i = 1; i < last.size(); ++i) {
            const Vector2 q = last[i];
            last[i] = (p + q) * k + last[i - 1] * c;
            p = q;
        }
    };
    // A failed ASSERT leaves only this lambda, so the later steps still run. The count is compared
    // first, which keeps the loop inside both chains.
    auto check = [&](const char* what) {
        ASSERT_EQ(static_cast<std::size_t>(worm->GetPointsCount()), last.size()) << what;
        for (std::size_t i = 0; i < last.size(); ++i) {
            ASSERT_EQ(worm->PastPoints()[i], past[i]) << what << " point " << i;
            ASSERT_EQ(worm->LastPoints()[i], last[i]) << what << " point " << i;
        }
    };
    worm->SetWeight(0.25f);
    place({{0, 0}, {-1, 0}, {-2, 0}});
    check("placed");
    step(1, 0);
    check("moved");
    step(2, 1);
    check("moved again");
    step(2, 1);
    check("standing");
    weigh(10.0f);
    check("grown while standing");
    step(3, 1);
    check("moved after standing");
    step(3, 1);
    step(3, 1);
    check("standing twice");
    weigh(1000.0f);
    step(4, 2);
    step(5, 2);
    check("grown, moved twice");
    weigh(1.0f);
    step(5, 2);
    step(6, 3);
    check("shrunk, stood, moved");
    // Six points match the count that weight 1 gave just before.
    place({{9, 9}, {8, 9}, {7, 9}, {6, 9}, {5, 9}, {4, 9}});
    check("placed anew");
    step(10, 9);
    step(10, 9);
    weigh(1000.0f);
    step(11, 9);
    check("placed, moved, stood, grown, moved");
}

TEST_F(WormTest, StepPullsEachPointTowardsItsPredecessor) {
    auto worm = NewWorm();
    worm->SetWeight(0.25f);
    Place(*worm, {{0, 0}, {-1, 0}, {-2, 0}});
    // A step to the current head copies last into past and nothing more.
    worm->Step(0, 0, true);
    EXPECT_TRUE(worm->IsHaste());
    EXPECT_EQ(worm->LastPoints()[1], (Vector2{-1, 0}));

    // With k = r / (L + r) and c = 1 - 2k, each point is k (p + q) + c * new predecessor.
    float r = worm->GetSegmentRadius();
    worm->Step(2, 0, false);
    // With r about 0.2476 and L = 2, k is about 0.110 and c about 0.780. That puts p1.x near 1.449
    // and p2.x near 0.799.
    float k = r / (2 + r), c = 1 - 2 * k;
    Vector2 p1 = (Vector2{0, 0} + Vector2{-1, 0}) * k + Vector2{2, 0} * c;
    Vector2 p2 = (Vector2{-1, 0} + Vector2{-2, 0}) * k + p1 * c;
    EXPECT_EQ(worm->LastPoints()[0], (Vector2{2, 0}));
    EXPECT_NEAR(worm->LastPoints()[1].x, p1.x, 1e-6f);
    EXPECT_NEAR(worm->LastPoints()[2].x, p2.x, 1e-6f);
    EXPECT_EQ(worm->PastPoints()[0], (Vector2{0, 0}));
}

TEST_F(WormTest, KinematicsCloseInOnTheInterpolatedBody) {
    auto worm = NewWorm();
    worm->SetWeight(0.25f);
    Place(*worm, {{0, 0}, {-1, 0}, {-2, 0}});
    worm->SetVisible(true);
    worm->Step(1, 0, false);
    // The share of the gap left over is about 1e-10, far below the tolerance, so the drawn chain
    // lands on the newest one.
    clock.SetFrameDelta(1.0);  // a very long frame: a = 0.11112^(1/0.095)
    Frames(1);
    worm->UpdateKinematics(1.0f, {});
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(worm->DrawnPoints()[static_cast<std::size_t>(i)].x, worm->LastPoints()[static_cast<std::size_t>(i)].x, 1e-6f);

    // One 95 ms frame closes 88.888 % of the gap to the interpolated point.
    Place(*worm, {{0, 0}, {-1, 0}, {-2, 0}});
    worm->Step(1, 0, false);
    clock.SetFrameDelta(0.095);
    Frames(1);
    worm->UpdateKinematics(0.5f, {});
    // Placing the points put the drawn head back at 0. The target halfway between 0 and 1 is 0.5,
    // and 88.888 % of that gap gives about 0.444.
    EXPECT_NEAR(worm->DrawnPoints()[0].x, 0.5f * (1 - 0.11112f), 1e-4f);
    // Invisible worms do not move.
    worm->SetVisible(false);
    Vector2 before = worm->DrawnPoints()[0];
    worm->UpdateKinematics(1.0f, {});
    EXPECT_EQ(worm->DrawnPoints()[0], before);
}

TEST_F(WormTest, AppearanceFadesAndAurasFollowAbilities) {
    auto worm = NewWorm();
    worm->SetVisible(true);
    clock.SetFrameDelta(0.1);
    // Haste without the speed ability: no speed aura; with it, towards 0.9.
    worm->Step(0, 0, true);
    for (int i = 0; i < 20; ++i) {
        Frames(1);
        worm->UpdateAppearance();
    }
    EXPECT_EQ(worm->GetVelocityOpacityDrawen(), 0.0f);
    EXPECT_FLOAT_EQ(worm->GetDrawnGlowExpand(), 1.0f);
    EXPECT_GE(worm->GetDrawnOpacity(), 0.8f - 1e-6f);
    worm->GetAbilities()[Ability::VELOCITY_TYPE] = Ability(Ability::VELOCITY_TYPE);
    // The entry alone is not enough: the aura also needs the enabled flag, as the magnetic ability
    // below shows by staying at 0.
    worm->GetAbilities()[Ability::VELOCITY_TYPE].enabled = true;
    worm->GetAbilities()[Ability::MAGNETIC_TYPE] = Ability(Ability::MAGNETIC_TYPE);  // disabled
    for (int i = 0; i < 20; ++i) {
        Frames(1);
        worm->UpdateAppearance();
    }
    EXPECT_FLOAT_EQ(worm->GetVelocityOpacityDrawen(), 0.9f);
    EXPECT_EQ(worm->GetMagnetOpacityDrawen(), 0.0f);

    // A dead worm at opacity 1 turns invisible after about one second.
    worm->Step(0, 0, false);
    // Twenty frames of 0.1 s without haste bring the opacity back to exactly 1, the starting point
    // that the fade timing below relies on.
    for (int i = 0; i < 20; ++i) {
        Frames(1);
        worm->UpdateAppearance();
    }
    ASSERT_FLOAT_EQ(worm->GetDrawnOpacity(), 1.0f);
    worm->alive = false;
    // Nine updates of 0.1 s leave the worm visible; the two further ones bring the total to 1.1 s
    // and hide it.
    for (int i = 0; i < 9; ++i) {
        Frames(1);
        worm->UpdateAppearance();
    }
    EXPECT_TRUE(worm->IsVisible());
    Frames(2);
    worm->UpdateAppearance();
    worm->UpdateAppearance();
    EXPECT_FALSE(worm->IsVisible());
    EXPECT_FALSE(worm->IsActive());
}

TEST_F(WormTest, DrawnPointsExtrapolateBeyondBothEnds) {
    auto worm = NewWorm();
    worm->SetWeight(0.25f);
    Place(*worm, {{0, 0}, {1, 0}, {2, 0}});
    EXPECT_EQ(worm->GetDrawnPoint(-1), (Vector2{-1, 0}));
    EXPECT_EQ(worm->GetDrawnPoint(3), (Vector2{3, 0}));
    EXPECT_EQ(worm->GetDrawnPoint(-2), (Vector2{-2, 0}));
    EXPECT_EQ(worm->GetDrawnPoint(4), (Vector2{4, 0}));
    Place(*worm, {{0, 0}, {1, 1}, {2, 4}});  // a parabola is reproduced exactly
    // The parabola through three end points gives 3 * p0 - 3 * p1 + p2 one place outside: y = 0 -
    // 3 + 4 = 1. At the other end it is 12 - 3 + 0 = 9.
    EXPECT_EQ(worm->GetDrawnPoint(-1), (Vector2{-1, 1}));
    EXPECT_EQ(worm->GetDrawnPoint(3), (Vector2{3, 9}));
    // Fewer than three points: the nearest end stands in, nothing is read past the count.
    Place(*worm, {{5, 5}, {6, 6}});
    EXPECT_EQ(worm->GetDrawnPoint(-3), (Vector2{5, 5}));
    EXPECT_EQ(worm->GetDrawnPoint(7), (Vector2{6, 6}));
    Place(*worm, {});
    EXPECT_EQ(worm->GetDrawnPoint(0), (Vector2{0, 0}));
    // Without points the query itself comes back, with the largest finite float as its distance.
    auto none = worm->GetClosestPoint({3, 3});
    EXPECT_EQ(none.point, (Vector2{3, 3}));
    EXPECT_EQ(none.distance, 3.4028235e38f);
    // The repeated point makes a segment of length zero, which must still give a finite answer.
    Place(*worm, {{0, 0}, {4, 0}, {4, 0}});
    auto best = worm->GetClosestPoint({5, 0});
    EXPECT_EQ(best.point, (Vector2{4, 0}));
    EXPECT_FLOAT_EQ(best.distance, 1.0f);
}

TEST_F(WormTest, MeshIsReleasedFiveSecondsAfterTheWormDisappears) {
    auto worm = NewWorm();
    const auto& mesh = static_cast<const NullWormMeshManager&>(worm->MeshManager());
    worm->SetVisible(true);
    ASSERT_TRUE(mesh.IsInitialized());
    EXPECT_TRUE(mesh.IsRendererEnabled());
    // The id tells a mesh that was kept from one that was released and built again, which
    // IsInitialized alone cannot.
    std::uint64_t id = mesh.GetInitializationId();
    worm->SetConfig(worm->GetConfig());  // a new config on a visible worm keeps the mesh
    EXPECT_EQ(mesh.GetInitializationId(), id);

    // One frame now lasts one second, so frame counts below read as seconds.
    clock.SetFrameDelta(1.0);
    worm->SetVisible(false);
    EXPECT_FALSE(mesh.IsRendererEnabled());
    Frames(3);
    worm->SetVisible(true);  // back within 5 s: the pending release does nothing
    // Seven seconds have passed since the worm was hidden, so the first release would have come
    // due by now.
    Frames(4);
    EXPECT_TRUE(mesh.IsInitialized());
    worm->SetVisible(false);
    Frames(6);
    EXPECT_FALSE(mesh.IsInitialized());
    worm->SetVisible(true);  // rebuilt on demand
    EXPECT_TRUE(mesh.IsInitialized());

    // A worm destroyed before its release is due: the task finds nothing.
    worm->SetVisible(false);
    worm->WillBeDeleted();
    worm.reset();
    // Nothing is expected here: the test passes if the frames run beyond the due time without
    // touching the destroyed worm. The mesh reference must not be used after the reset either.
    Frames(6);
}

}  // namespace
}  // namespace zq::test
