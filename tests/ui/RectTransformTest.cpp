// Rect transform arithmetic: anchors, pivot, offsets, size delta, nesting and scale.
#include <gtest/gtest.h>

#include "runtime/ui/Node.h"

namespace zq {
namespace {

// A 400 x 200 parent whose pivot is its centre, so its rect is (-200, -100, 400, 200).
struct Fixture {
    // The root owns both nodes below, so the two raw pointers live as long as the fixture.
    Node root{"root"};
    Node* parent;
    Node* child;
    Fixture() {
        root.Rect().sizeDelta = {1000, 1000};
        parent = root.CreateChild("parent");
        // Both anchors meet in one point, so the size is 400 x 200 whatever the root's size is.
        parent->Rect().SetFixed({0.5f, 0.5f}, {400, 200});
        child = parent->CreateChild("child");
    }
};

struct Case {
    const char* name;
    // The inputs. The size is the anchor span times the parent's size, plus sizeDelta.
    Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Rect rect;            // local rect
    Vector2 localPos;     // pivot in parent space
    // The distance of the lower-left corner from anchorMin, and of the upper-right corner from
    // anchorMax.
    Vector2 offsetMin, offsetMax;
};

// Take the bottom strip: the anchors span the full width at no height, so the size is 400 - 40 =
// 360 by 0 + 30. The pivot starts at the middle of the parent's bottom edge, (0, -100), and moves
// up 8 to (0, -92).
TEST(RectTransform, TableOfLayouts) {
    const Case cases[] = {
        {"centred point", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 20}, {100, 50},
         {-50, -25, 100, 50}, {10, 20}, {-40, -5}, {60, 45}},
        {"stretched with insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -10},
         {-190, -95, 380, 190}, {0, 0}, {10, 5}, {-10, -5}},
        {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {20, -30}, {100, 40},
         {0, -40, 100, 40}, {-180, 70}, {20, -70}, {120, -30}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 8}, {-40, 30},
         {-180, 0, 360, 30}, {0, -92}, {20, 8}, {-20, 38}},
        {"right half, pivot right", {0.5f, 0}, {1, 1}, {1, 0.5f}, {-5, 0}, {0, 0},
         {-200, -100, 200, 200}, {195, 0}, {-5, 0}, {-5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each row keeps one layout from leaking into the next.
        Fixture f;
        RectTransform& r = f.child->Rect();
        r.anchorMin = c.anchorMin;
        r.anchorMax = c.anchorMax;
        r.pivot = c.pivot;
        r.anchoredPosition = c.anchoredPosition;
        r.sizeDelta = c.sizeDelta;
        EXPECT_EQ(r.rect(), c.rect);
        EXPECT_EQ(f.child->LocalPosition().xy(), c.localPos);
        EXPECT_EQ(r.offsetMin(), c.offsetMin);
        EXPECT_EQ(r.offsetMax(), c.offsetMax);
        // The corners in the parent's space are the anchor rectangle plus the offsets.
        Rect pr = r.ParentRect();
        // Anchors are fractions of the parent's rect, so 0 gives its left or bottom edge, here
        // -200 or -100, and 1 the opposite edge.
        Vector2 anchorLo{pr.x + pr.width * c.anchorMin.x, pr.y + pr.height * c.anchorMin.y};
        Vector2 anchorHi{pr.x + pr.width * c.anchorMax.x, pr.y + pr.height * c.anchorMax.y};
        EXPECT_EQ(c.localPos + c.rect.min(), anchorLo + c.offsetMin);
        EXPECT_EQ(c.localPos + c.rect.max(), anchorHi + c.offsetMax);
    }
}

TEST(RectTransform, SettingOneOffsetKeepsTheOtherCorner) {
    Fixture f;
    RectTransform& r = f.child->Rect();
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 1};
    r.pivot = {0.25f, 0.75f};
    r.SetOffsetMin({10, 20});
    r.SetOffsetMax({-30, -40});
    EXPECT_EQ(r.offsetMin(), Vector2(10, 20));
    EXPECT_EQ(r.offsetMax(), Vector2(-30, -40));
    EXPECT_EQ(r.Size(), Vector2(360, 140));
    r.SetOffsetMin({50, 20});
    EXPECT_EQ(r.offsetMax(), Vector2(-30, -40));
    EXPECT_EQ(r.Size(), Vector2(320, 140));
}

TEST(RectTransform, LocalPositionAndAnchoredPositionAgree) {
    Fixture f;
    RectTransform& r = f.child->Rect();
    r.anchorMin = r.anchorMax = {1, 1};
    f.child->SetLocalPosition({150, 60, 3});
    EXPECT_EQ(r.anchoredPosition, Vector2(-50, -40));  // the anchor point is (200, 100)
    EXPECT_EQ(f.child->LocalPosition(), Vector3(150, 60, 3));
    // Axis 0 is the width.
    r.SetSizeWithCurrentAnchors(0, 80);
    EXPECT_FLOAT_EQ(r.Size().x, 80);
}

TEST(RectTransform, WorldCornersThroughNestedScaleAndRotation) {
    Node root("root");
    root.Rect().sizeDelta = {800, 600};
    root.Rect().pivot = {0, 0};
    Node* a = root.CreateChild("a");
    a->Rect().SetFixed({0.5f, 0.5f}, {200, 100});
    a->localScale = {2, 2, 1};
    Node* b = a->CreateChild("b");
    // The pivot at (1, 1) with no offset puts b's top-right corner exactly on its anchor.
    b->Rect().SetFixed({1, 1}, {20, 10}, {0, 0}, {1, 1});  // its top-right corner on a's
    Vector2 c[4];
    b->Rect().GetWorldCorners(c);
    // a's centre sits at (400, 300); its top-right is (100, 50) away, doubled.
    EXPECT_EQ(c[2], Vector2(600, 400));
    // b's 20 x 10 is doubled by a's scale to 40 x 20, so the lower-left corner is (600 - 40, 400 -
    // 20).
    EXPECT_EQ(c[0], Vector2(560, 380));
    EXPECT_EQ(b->Rect().WorldRect(), Rect(560, 380, 40, 20));

    // The angle is in radians, counter-clockwise. The corner's offset (200, 100) from a's centre
    // turns into (-100, 200).
    a->localRotation = 1.5707964f;  // a quarter turn: b's top-right goes to the upper left
    b->Rect().GetWorldCorners(c);
    EXPECT_NEAR(c[2].x, 400 - 100, 1e-3);
    EXPECT_NEAR(c[2].y, 300 + 200, 1e-3);
    // b now covers about 300..320 by 460..500, so its middle hits and its old corner misses.
    EXPECT_TRUE(b->Rect().ContainsWorldPoint({310, 480}));
    EXPECT_FALSE(b->Rect().ContainsWorldPoint({560, 380}));
}

}  // namespace
}  // namespace zq
