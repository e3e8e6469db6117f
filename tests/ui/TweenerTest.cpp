// Tweener timing and supersede rules, the easing table, button fades, and the toggle's knob.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "runtime/FrameLoop.h"
#include "runtime/VirtualFrameClock.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Node.h"
#include "shell/EaseFloat.h"
#include "shell/Scheduler.h"
#include "shell/Toggle.h"
#include "shell/Tweener.h"

namespace zq {
namespace {

void ExpectNear(Vector2 a, Vector2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
}

// Frames of 1/50 s; `During` runs code in the ordinary update stage of the next frame, the
// way views start their tweens.
struct World {
    // The clock, loop, scheduler and tweener are built in declaration order, each from the one
    // above, and destroyed in reverse. The update registration is destroyed first, while the loop
    // and the function its callback uses still exist. That callback holds `this`, so a World has
    // to stay where it was built.
    explicit World(double frameSec = 0.02) : clock(frameSec) {}
    VirtualFrameClock clock;
    FrameLoop loop{clock};
    Scheduler scheduler{loop};
    Tweener tweener{scheduler};
    std::function<void()> pending;
    FrameLoop::Registration update = loop.Add(FrameStage::Update, [this] {
        if (auto f = std::move(pending)) {
            // A moved-from std::function is left in an unspecified state, so it is cleared by
            // hand; otherwise the same code could run again next frame. Clearing before the call
            // also lets f queue a successor.
            pending = nullptr;
            f();
        }
    });
    // Runs exactly one frame, so f has finished when this returns and may capture the test's
    // locals by reference. A tween started in f has also made its first write by then.
    void During(std::function<void()> f) {
        pending = std::move(f);
        loop.RunFrame();
    }
    void Frames(int n) { loop.RunFrames(n); }
};

TEST(EaseFloat, TableOfCurves) {
    struct Row {
        const EaseFloat* e;
        float atHalf;
    };
    // The roots are 0.5^(1/2), 0.5^(1/3) and 0.5^(1/4). Linear and cosine share 0.5 here, so the
    // table cannot tell them apart; the check at 0.25 after the loop does, with (1 - cos(pi/4)) /
    // 2 = 0.1464.
    const Row rows[] = {
        {&EaseFloat::LINEAR, 0.5f},           {&EaseFloat::SQUARE_POWER, 0.25f},
        {&EaseFloat::CUBE_POWER, 0.125f},     {&EaseFloat::FOURTH_POWER, 0.0625f},
        {&EaseFloat::SQUARE_ROOT, 0.70710678f}, {&EaseFloat::CUBE_ROOT, 0.79370052f},
        {&EaseFloat::FOURTH_ROOT, 0.84089642f}, {&EaseFloat::COS_IN_OUT, 0.5f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.e->name);
        // The ends are compared exactly: a curve that gave 0.9999 at 1 would leave a tween short
        // of its target.
        EXPECT_EQ((*r.e)(0.0f), 0.0f);
        EXPECT_EQ((*r.e)(1.0f), 1.0f);
        EXPECT_NEAR((*r.e)(0.5f), r.atHalf, 1e-6);
    }
    EXPECT_NEAR(EaseFloat::COS_IN_OUT(0.25f), 0.14644661f, 1e-6);
    EXPECT_EQ(EaseFloat::Apply(nullptr, 0.3f), 0.3f);
}

TEST(Tweener, FirstWriteIsTheStartValueAndTheLastExactlyTheTarget) {
    for (const EaseFloat* e : {&EaseFloat::LINEAR, &EaseFloat::FOURTH_ROOT, &EaseFloat::COS_IN_OUT, &EaseFloat::CUBE_ROOT}) {
        SCOPED_TRACE(e->name);
        World w(1.0 / 64.0);  // exact in binary: p runs 0, 1/8, ... 1
        std::vector<float> writes;
        int ready = 0;
        float start = 0.1f;
        w.During([&] {
            w.tweener.FadeIn("s", [&] { return start; }, [&](float v) { writes.push_back(v); }, 0.125f, e, [&] {
                ++ready;
                EXPECT_EQ(writes.back(), 1.0f);  // onReady after the final write
            });
            EXPECT_TRUE(writes.empty());  // nothing before the end of the frame
        });
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0], start);  // p = 0 in the calling frame
        EXPECT_TRUE(w.tweener.IsRunning("s-alpha"));
        // The interval is 8 frames of 1/64 s, so two frames are left over. A write made after the
        // end would raise the count above 9.
        w.Frames(10);
        EXPECT_EQ(ready, 1);
        EXPECT_EQ(writes.back(), 1.0f);
        EXPECT_EQ(writes.size(), 9u);  // p = 0, 1/8, ..., 1
        for (std::size_t i = 1; i < writes.size(); ++i) EXPECT_GE(writes[i], writes[i - 1]);
        EXPECT_FALSE(w.tweener.IsRunning("s-alpha"));
    }
}

TEST(Tweener, ZeroIntervalWritesTheTargetInTheCallingFrame) {
    World w;
    Node n("n");
    int ready = 0;
    // An interval of 0 leaves no elapsed / interval to compute, so the target, onReady and the
    // release of the identifier must all come in this one frame.
    w.During([&] { w.tweener.LocalScale("v", &n, {2, 3, 1}, 0.0f, nullptr, [&] { ++ready; }); });
    EXPECT_EQ(n.localScale, Vector3(2, 3, 1));
    EXPECT_EQ(ready, 1);
    EXPECT_TRUE(w.tweener.ActiveTweens().empty());
}

TEST(Tweener, ANewerTweenOnTheSameIdentifierSupersedesSilently) {
    World w;
    Node n("view");
    auto* g = n.AddComponent<CanvasGroup>();
    g->alpha = 0.0f;
    int fadeInReady = 0, fadeOutReady = 0;
    w.During([&] { w.tweener.FadeIn("view", g, 0.2f, nullptr, [&] { ++fadeInReady; }); });
    w.Frames(4);  // 0.08 s of 0.2: alpha 0.4
    EXPECT_NEAR(g->alpha, 0.4f, 1e-4);
    float taken = 0;
    w.During([&] {
        w.tweener.FadeOut("view", g, 0.2f, nullptr, [&] { ++fadeOutReady; });
        // Read in the update stage, before this frame's tween writes, so it is still 0.4. Had the
        // fade-in kept running, the frame would have ended at 0.1 / 0.2 = 0.5.
        taken = g->alpha;
    });
    EXPECT_NEAR(g->alpha, taken, 1e-6);  // the fade-out starts where the fade-in was
    w.Frames(20);
    EXPECT_EQ(g->alpha, 0.0f);
    EXPECT_EQ(fadeInReady, 0);
    EXPECT_EQ(fadeOutReady, 1);
}

TEST(Tweener, DifferentPropertiesOfOneSubjectRunSideBySide) {
    World w;
    Node n("view");
    n.localScale = {1.1f, 1.1f, 1};
    auto* g = n.AddComponent<CanvasGroup>();
    g->alpha = 0;
    int ready = 0;
    w.During([&] {
        // Both calls pass the name "view", yet neither replaces the other: the identifier also
        // holds the property, as in "s-alpha".
        w.tweener.LocalScale("view", &n, {1, 1, 1}, 0.2f, nullptr, [&] { ++ready; });
        w.tweener.FadeIn("view", g, 0.2f, nullptr, [&] { ++ready; });
    });
    EXPECT_EQ(w.tweener.ActiveTweens().size(), 2u);
    w.Frames(15);
    EXPECT_EQ(ready, 2);
    EXPECT_EQ(n.localScale, Vector3(1, 1, 1));
    EXPECT_EQ(g->alpha, 1.0f);
}

TEST(Tweener, ButtonFadeAndDestroyedSubjects) {
    World w;
    Node root("root");
    Node* b = root.CreateChild("button");
    auto* button = b->AddComponent<Button>();
    bool activeAtReady = true;
    w.During([&] { w.tweener.Fade("btn", button, false, 0.1f, nullptr, [&] { activeAtReady = b->ActiveSelf(); }); });
    ASSERT_NE(b->GetComponent<CanvasGroup>(), nullptr);
    EXPECT_TRUE(b->ActiveSelf());
    w.Frames(10);
    EXPECT_FALSE(b->ActiveSelf());
    EXPECT_FALSE(activeAtReady);  // deactivated before onReady
    w.During([&] { w.tweener.Fade("btn", button, true, 0.1f); });
    EXPECT_TRUE(b->ActiveSelf());  // at once
    w.Frames(10);
    EXPECT_EQ(b->GetComponent<CanvasGroup>()->alpha, 1.0f);

    // A subject destroyed mid-tween: no more writes, no onReady, the identifier released.
    Node* gone = root.CreateChild("gone");
    int ready = 0;
    w.During([&] { w.tweener.LocalPosition("gone", gone, {100, 0, 0}, 0.2f, nullptr, [&] { ++ready; }); });
    // The node goes away between two frames, with the tween at p = 0. The pointer is not used
    // again here; the tweener has to notice the loss by itself when it next runs.
    Node::Destroy(gone);
    root.CollectDestroyed();
    w.Frames(20);
    EXPECT_EQ(ready, 0);
    EXPECT_FALSE(w.tweener.IsRunning("gone-localPosition"));
}

TEST(Toggle, KnobAndColourReachTheirTargets) {
    World w;
    Node root("root");
    root.Rect().sizeDelta = {500, 500};
    Node* t = root.CreateChild("toggle");
    t->Rect().SetFixed({0.5f, 0.5f}, {120, 40});
    auto* bg = t->AddComponent<Image>();
    Node* knob = t->CreateChild("checkmark");
    knob->Rect().SetStretch();
    auto* km = knob->AddComponent<Image>();
    auto* toggle = t->AddComponent<Toggle>();
    toggle->background = bg;
    toggle->checkmark = km;
    std::vector<bool> changes;
    toggle->onValueChanged.AddListener([&](bool v) { changes.push_back(v); });
    w.During([&] { toggle->Awake(&w.tweener); });
    w.Frames(10);
    // m is the margin, a twelfth of the height, and a the far inset. Off, the knob spans x = 3.33
    // to 120 - 83.33 = 36.67; on, it spans 83.33 to 116.67. Both are 33.33 wide.
    const float m = 40.0f / 12.0f, a = 120.0f - 40.0f + m;
    EXPECT_NEAR(m, 3.3333f, 1e-4);
    EXPECT_NEAR(a, 83.333f, 1e-3);
    ExpectNear(knob->Rect().offsetMin(), Vector2(m, m));
    ExpectNear(knob->Rect().offsetMax(), Vector2(-a, -m));
    EXPECT_EQ(bg->color, toggle->colorOff);

    w.During([&] { toggle->SetState(true); });
    EXPECT_TRUE(w.tweener.IsRunning(toggle->SubjectName() + "-checkmark-offsetMin"));
    EXPECT_TRUE(w.tweener.IsRunning(toggle->SubjectName() + "-color"));
    w.Frames(10);
    ExpectNear(knob->Rect().offsetMin(), Vector2(a, m));
    ExpectNear(knob->Rect().offsetMax(), Vector2(-m, -m));
    EXPECT_EQ(bg->color, Color(0, 1, 0, 1));
    // The knob is a square of side H - 2m.
    EXPECT_NEAR(knob->Rect().Size().x, 40 - 2 * m, 1e-4);
    EXPECT_NEAR(knob->Rect().Size().y, 40 - 2 * m, 1e-4);

    w.During([&] { toggle->SetState(true); });  // same value: nothing starts
    EXPECT_TRUE(w.tweener.ActiveTweens().empty());
    w.During([&] { toggle->HandleToggle(); });
    w.Frames(10);
    EXPECT_FALSE(toggle->State());
    ExpectNear(knob->Rect().offsetMin(), Vector2(m, m));
    // Neither Awake nor the repeated SetState(true) shows up here: listeners hear real changes
    // only.
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));

    // Two toggles animate under different subjects.
    Node* t2 = Node::Instantiate(*t, &root, "toggle2");
    auto* toggle2 = t2->GetComponent<Toggle>();
    toggle2->Awake(&w.tweener);
    EXPECT_NE(toggle2->SubjectName(), toggle->SubjectName());
    // The clone's reference must point into its own subtree; left on the original, it would move
    // the first toggle's knob.
    EXPECT_EQ(toggle2->checkmark, t2->Find("checkmark")->GetComponent<Image>());
}

}  // namespace
}  // namespace zq
