// Safe-area fitting: centring on the safe area, the scale of both modes, and no refit
// while nothing changes.
#include <gtest/gtest.h>

#include "runtime/Screen.h"
#include "runtime/ui/Node.h"
#include "shell/SafeAreaFitter.h"

namespace zq {
namespace {

struct Case {
    const char* name;
    int W, H;
    float insetL, insetB, insetR, insetT;
    int mode;
    float aspect;
    Vector2 position;
    float k;
};

TEST(SafeAreaFitter, TableOfScreens) {
    const Case cases[] = {
        {"whole screen", 2400, 1080, 0, 0, 0, 0, SafeAreaFitter::FitScreen, 2, {0, 0}, 1.0f},
        {"notch on the left", 2400, 1080, 100, 0, 0, 0, SafeAreaFitter::FitScreen, 2, {50, 0}, 2300.0f / 2400.0f},
        {"bars top and bottom", 2400, 1080, 0, 40, 0, 60, SafeAreaFitter::FitScreen, 2, {0, -10}, 980.0f / 1080.0f},
        // A = 2.22 > a = 2 and r = 2300/1080 > a: k = h / H.
        {"aspect mode, wide", 2400, 1080, 100, 0, 0, 0, SafeAreaFitter::FitAspectRatio, 2, {50, 0}, 1.0f},
        // A = 2.22 > a = 2.2, r = 2.13 <= a: k = (w / H) / a.
        {"aspect mode, narrow safe area", 2400, 1080, 100, 0, 0, 0, SafeAreaFitter::FitAspectRatio, 2.2f, {50, 0},
         (2300.0f / 1080.0f) / 2.2f},
        // A = 1.33 <= a = 2, r = 1.33 <= a: k = w / W.
        {"aspect mode, tall screen", 1200, 900, 0, 0, 0, 0, SafeAreaFitter::FitAspectRatio, 2, {0, 0}, 1.0f},
        {"unknown mode", 2400, 1080, 100, 0, 0, 0, 7, 2, {50, 0}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen;
        screen.SetSize(c.W, c.H);
        screen.SetSafeAreaInsets(c.insetL, c.insetB, c.insetR, c.insetT);
        Node root("root");
        root.Rect().sizeDelta = {static_cast<float>(c.W), static_cast<float>(c.H)};
        Node* panel = root.CreateChild("panel");
        panel->Rect().SetStretch();  // the panel's own rect is the reference: the screen's size
        auto* fitter = panel->AddComponent<SafeAreaFitter>(screen);
        fitter->fitMode = c.mode;
        fitter->aspectRatio = c.aspect;
        EXPECT_TRUE(fitter->Update());
        EXPECT_TRUE(fitter->hasRectTransforms);
        EXPECT_EQ(panel->Rect().anchoredPosition, c.position);
        EXPECT_FLOAT_EQ(panel->localScale.x, c.k);
        EXPECT_FLOAT_EQ(panel->localScale.y, c.k);
        EXPECT_EQ(panel->localScale.z, 1.0f);
    }
}

TEST(SafeAreaFitter, RefitsOnlyWhenTheScreenOrSafeAreaChanges) {
    Screen screen;
    screen.SetSize(1000, 500);
    Node root("root");
    root.Rect().sizeDelta = {1000, 500};
    Node* panel = root.CreateChild("panel");
    panel->Rect().SetStretch();
    auto* fitter = panel->AddComponent<SafeAreaFitter>(screen);
    EXPECT_TRUE(fitter->Update());
    panel->Rect().anchoredPosition = {7, 7};  // someone moved it: the fitter does not fight
    EXPECT_FALSE(fitter->Update());
    EXPECT_FALSE(fitter->Update());
    EXPECT_EQ(fitter->FitCount(), 1);
    EXPECT_EQ(panel->Rect().anchoredPosition, Vector2(7, 7));
    screen.SetSafeAreaInsets(0, 0, 30, 0);
    EXPECT_TRUE(fitter->Update());
    EXPECT_EQ(panel->Rect().anchoredPosition, Vector2(-15, 0));
    screen.SetSize(1200, 500);
    EXPECT_TRUE(fitter->Update());
    EXPECT_EQ(fitter->FitCount(), 3);
    // No screen yet (size 0): nothing is divided by zero.
    Screen none;
    Node* other = root.CreateChild("other");
    auto* f2 = other->AddComponent<SafeAreaFitter>(none);
    EXPECT_FALSE(f2->Update());
    EXPECT_EQ(other->localScale, Vector3(1, 1, 1));
}

TEST(Screen, DensityFallbackAndSafeArea) {
    Screen s;
    s.SetSize(800, 400);
    for (float dpi : {0.0f, 24.9f, 1000.1f}) {
        s.SetDpi(dpi);
        EXPECT_FLOAT_EQ(s.MillimetresPerPixel(), 0.16933332f);
    }
    s.SetDpi(254.0f);
    EXPECT_FLOAT_EQ(s.MillimetresPerPixel(), 0.1f);
    EXPECT_EQ(s.SafeArea(), Rect(0, 0, 800, 400));
    s.SetSafeAreaInsets(900, 0, 0, 0);  // absurd insets stay inside the screen
    EXPECT_EQ(s.SafeArea(), Rect(800, 0, 0, 400));
}

}  // namespace
}  // namespace zq
