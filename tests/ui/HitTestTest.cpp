// Hit testing and pointer routing: topmost target, what is skipped, press/click/drag rules,
// focus and typing, drop-down choice, slider drag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/Input.h"
#include "runtime/gfx/SoftwareRenderer.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Canvas.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Dropdown.h"
#include "runtime/ui/EventSystem.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/PointerHandler.h"
#include "runtime/ui/RectMask.h"
#include "runtime/ui/ScrollRect.h"
#include "runtime/ui/Slider.h"
#include "runtime/ui/TextInput.h"

namespace zq {
namespace {

// A 400 x 300 canvas at scale 1: UI units are pixels, origin bottom-left.
struct Scene {
    Canvas canvas{{400, 300}, 0.0f};
    Input input;
    EventSystem events{canvas, input};
    float time = 0.0f;
    Scene() { canvas.Layout(400, 300); }

    Node* Box(Node* parent, const std::string& name, Rect r) {
        Node* n = parent->CreateChild(name);
        // Rects given as pixel boxes from the parent's lower-left corner.
        n->Rect().SetFixed({0, 0}, r.size(), r.min(), {0, 0});
        n->AddComponent<Image>();
        return n;
    }
    Node* Box(const std::string& name, Rect r) { return Box(&canvas.Root(), name, r); }

    void Frame(const std::function<void()>& feed) {
        input.BeginFrame();
        feed();
        time += 1.0f / 60.0f;
        events.Process(time, 1.0f / 60.0f);
    }
    void Tap(Vector2 p) {
        Frame([&] { input.FeedTouchDown(1, p); });
        Frame([&] { input.FeedTouchUp(1, p); });
    }
};

TEST(HitTest, TopmostTargetWinsAndSkipsWhatCannotBeHit) {
    Scene s;
    Node* back = s.Box("back", {0, 0, 400, 300});
    Node* panel = s.Box("panel", {50, 50, 200, 200});
    Node* inner = s.Box(panel, "inner", {10, 10, 50, 50});  // pixels 60..110
    EXPECT_EQ(s.canvas.Raycast({80, 80}), inner);
    EXPECT_EQ(s.canvas.Raycast({150, 150}), panel);
    EXPECT_EQ(s.canvas.Raycast({20, 20}), back);
    EXPECT_EQ(s.canvas.Raycast({500, 20}), nullptr);

    struct Skip {
        const char* why;
        std::function<void()> apply, undo;
    };
    const Skip skips[] = {
        {"inactive", [&] { inner->SetActive(false); }, [&] { inner->SetActive(true); }},
        {"not a raycast target", [&] { inner->GetComponent<Image>()->raycastTarget = false; },
         [&] { inner->GetComponent<Image>()->raycastTarget = true; }},
        {"transparent group", [&] { inner->AddComponent<CanvasGroup>()->alpha = 0; },
         [&] { inner->GetComponent<CanvasGroup>()->alpha = 1; }},
        {"group lets rays through", [&] { inner->GetComponent<CanvasGroup>()->blocksRaycasts = false; },
         [&] { inner->GetComponent<CanvasGroup>()->blocksRaycasts = true; }},
        {"destroyed", [&] { Node::Destroy(inner); }, [] {}},
    };
    for (const Skip& k : skips) {
        SCOPED_TRACE(k.why);
        k.apply();
        EXPECT_EQ(s.canvas.Raycast({80, 80}), panel);
        k.undo();
    }
    // A mask hides whatever of its children lies outside it.
    Node* masked = s.Box("masked", {300, 0, 50, 50});
    masked->AddComponent<RectMask>();
    Node* spill = s.Box(masked, "spill", {0, 0, 100, 100});
    EXPECT_EQ(s.canvas.Raycast({320, 20}), spill);
    EXPECT_EQ(s.canvas.Raycast({370, 20}), back);
    // Scaled to nothing: never hit.
    panel->localScale = {0, 0, 1};
    EXPECT_EQ(s.canvas.Raycast({150, 150}), back);
}

TEST(Routing, ClickNeedsPressAndReleaseOnTheSameButton) {
    Scene s;
    Node* a = s.Box("a", {0, 0, 100, 100});
    Node* b = s.Box("b", {200, 0, 100, 100});
    Node* caption = s.Box(a, "caption", {10, 10, 50, 20});  // a child graphic bubbles to the button
    (void)caption;
    int ca = 0, cb = 0;
    a->AddComponent<Button>()->onClick.AddListener([&] { ++ca; });
    b->AddComponent<Button>()->onClick.AddListener([&] { ++cb; });
    s.Tap({20, 20});
    EXPECT_EQ(ca, 1);
    // Press on a, release on b: nobody clicks.
    s.Frame([&] { s.input.FeedMouseButton(0, true, {50, 50}); });
    EXPECT_TRUE(a->GetComponent<Button>()->IsPressed());
    s.Frame([&] { s.input.FeedMouseButton(0, false, {250, 50}); });
    EXPECT_FALSE(a->GetComponent<Button>()->IsPressed());
    EXPECT_EQ(ca, 1);
    EXPECT_EQ(cb, 0);
    // A press and release within one frame still clicks.
    s.Frame([&] {
        s.input.FeedMouseButton(0, true, {250, 50});
        s.input.FeedMouseButton(0, false, {250, 50});
    });
    EXPECT_EQ(cb, 1);
    // Not interactable (itself or through a group): no click, and nothing behind reacts.
    b->GetComponent<Button>()->interactable = false;
    s.Tap({250, 50});
    b->GetComponent<Button>()->interactable = true;
    b->AddComponent<CanvasGroup>()->interactable = false;
    s.Tap({250, 50});
    EXPECT_EQ(cb, 1);
    // A cancelled touch never clicks.
    s.Frame([&] { s.input.FeedTouchDown(9, {20, 20}); });
    s.Frame([&] { s.input.FeedTouchUp(9, {20, 20}, true); });
    EXPECT_EQ(ca, 1);
}

TEST(Routing, DragGoesToTheNodeThatReceivedThePress) {
    Scene s;
    Node* view = s.Box("view", {0, 0, 200, 200});
    Node* child = s.Box(view, "child", {50, 50, 50, 50});
    int clicks = 0;
    std::vector<std::string> log;
    auto* h = view->AddComponent<PointerHandler>();
    h->onBeginDrag = [&](PointerEventData& e) { log.push_back("begin " + std::to_string(int(e.pressPosition.x))); };
    h->onDrag = [&](PointerEventData& e) { log.push_back("drag " + std::to_string(int(e.delta.x))); };
    h->onEndDrag = [&](PointerEventData&) { log.push_back("end"); };
    h->onClick = [&](PointerEventData&) { ++clicks; };
    (void)child;
    s.Frame([&] { s.input.FeedTouchDown(4, {60, 60}); });
    s.Frame([&] { s.input.FeedTouchMove(4, {65, 60}); });  // under the threshold
    EXPECT_TRUE(log.empty());
    s.Frame([&] {
        s.input.FeedTouchMove(4, {70, 60});
        s.input.FeedTouchMove(4, {80, 60});  // two moves in a frame make one
    });
    s.Frame([&] { s.input.FeedTouchMove(4, {300, 60}); });  // leaves the view: still its drag
    s.Frame([&] { s.input.FeedTouchUp(4, {300, 60}); });
    EXPECT_EQ(log, (std::vector<std::string>{"begin 60", "drag 15", "drag 220", "end"}));
    EXPECT_EQ(clicks, 0);  // a drag is not a click
}

TEST(Routing, TextFieldFocusTypingAndEndEdit) {
    Scene s;
    Node* field = s.Box("field", {0, 0, 200, 40});
    Node* other = s.Box("other", {250, 0, 100, 40});
    (void)other;
    auto* ti = field->AddComponent<TextInput>();
    ti->characterLimit = 6;
    std::vector<std::string> changes, ends;
    ti->onValueChanged.AddListener([&](const std::string& t) { changes.push_back(t); });
    ti->onEndEdit.AddListener([&](const std::string& t) { ends.push_back(t); });
    ti->SetTextWithoutNotify("ab");
    EXPECT_TRUE(changes.empty());

    s.Tap({10, 10});
    EXPECT_TRUE(ti->IsFocused());
    EXPECT_TRUE(s.input.textInputWanted);
    s.Frame([&] {
        s.input.FeedText("Жz\n");  // a newline never enters a single-line field
        s.input.FeedKey(Input::Key::Left, true);
        s.input.FeedKey(Input::Key::Backspace, true);  // removes the two-byte Ж whole
    });
    EXPECT_EQ(ti->Text(), "abz");
    s.Frame([&] {
        s.input.FeedComposition("にほ");
        s.input.FeedKey(Input::Key::Return, true);  // the IME's, while composing
    });
    EXPECT_TRUE(ti->IsFocused());
    EXPECT_EQ(ti->Composition(), "にほ");
    s.Frame([&] { s.input.FeedText("日本語です"); });  // clipped to the limit of 6 code points
    EXPECT_EQ(ti->Text(), "ab日本語z");
    EXPECT_EQ(changes, (std::vector<std::string>{"abЖz", "abz", "ab日本語z"}));
    s.Tap({300, 10});  // a press elsewhere ends editing
    EXPECT_FALSE(ti->IsFocused());
    EXPECT_FALSE(s.input.textInputWanted);
    EXPECT_EQ(ends, (std::vector<std::string>{"ab日本語z"}));
}

TEST(Routing, TextFieldLimitInUtf16UnitsCountsAstralCodePointsTwice) {
    Scene s;
    Node* field = s.Box("field", {0, 0, 200, 40});
    auto* ti = field->AddComponent<TextInput>();
    ti->characterLimit = 4;
    ti->limitInUtf16Units = true;
    const std::string smile = "\xF0\x9F\x98\x80";         // U+1F600, two UTF-16 units
    ti->SetTextWithoutNotify("a" + smile + "b" + smile);  // 6 units
    EXPECT_EQ(ti->Text(), "a" + smile + "b");
    ti->SetTextWithoutNotify("ab");
    s.Tap({10, 10});
    s.Frame([&] { s.input.FeedText(smile + smile); });  // room for one
    EXPECT_EQ(ti->Text(), "ab" + smile);
}

TEST(Routing, DropdownOpensChoosesAndClosesOutside) {
    Scene s;
    Node* dd = s.Box("dd", {100, 200, 150, 30});
    auto* d = dd->AddComponent<Dropdown>();
    d->AddOptions({"ARENA", "TEAM2"});
    std::vector<int> chosen;
    d->onValueChanged.AddListener([&](int v) { chosen.push_back(v); });
    d->SetValueWithoutNotify(1);
    d->SetValueWithoutNotify(7);  // clamped
    EXPECT_EQ(d->Value(), 1);
    EXPECT_TRUE(chosen.empty());

    s.Tap({120, 210});
    ASSERT_TRUE(d->IsExpanded());
    // Rows hang below the dropdown: the first one right under it.
    s.Tap({120, 185});
    EXPECT_FALSE(d->IsExpanded());
    EXPECT_EQ(d->Value(), 0);
    EXPECT_EQ(chosen, std::vector<int>{0});
    s.Tap({120, 210});
    ASSERT_TRUE(d->IsExpanded());
    s.Tap({380, 20});  // outside: closes, nothing chosen
    EXPECT_FALSE(d->IsExpanded());
    EXPECT_EQ(chosen, std::vector<int>{0});
    EXPECT_EQ(s.canvas.Root().ChildCount(), 1);  // list and blocker are gone
    // An open list closes when its dropdown is hidden (the view went away).
    s.Tap({120, 210});
    ASSERT_TRUE(d->IsExpanded());
    dd->SetActive(false);
    SoftwareRenderer renderer(400, 300);
    s.canvas.Draw(renderer, 0);
    s.canvas.Draw(renderer, 0);
    EXPECT_FALSE(d->IsExpanded());
    EXPECT_EQ(s.canvas.Root().ChildCount(), 1);
}

TEST(Routing, SliderFollowsTheDragUnlessNotInteractable) {
    Scene s;
    Node* n = s.Box("slider", {100, 0, 200, 20});
    auto* sl = n->AddComponent<Slider>();
    std::vector<float> seen;
    sl->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    s.Frame([&] { s.input.FeedTouchDown(1, {150, 10}); });
    s.Frame([&] { s.input.FeedTouchMove(1, {250, 10}); });
    s.Frame([&] { s.input.FeedTouchMove(1, {900, 10}); });
    s.Frame([&] { s.input.FeedTouchUp(1, {900, 10}); });
    EXPECT_EQ(seen, (std::vector<float>{0.25f, 0.75f, 1.0f}));
    sl->interactable = false;
    s.Tap({110, 10});
    EXPECT_FLOAT_EQ(sl->Value(), 1.0f);
    sl->SetValueWithoutNotify(-3.0f);
    EXPECT_FLOAT_EQ(sl->Value(), 0.0f);
    EXPECT_EQ(seen.size(), 3u);
}

TEST(Routing, ScrollRectDragsWheelsAndStaysInBounds) {
    Scene s;
    Node* view = s.Box("view", {0, 0, 100, 100});
    view->AddComponent<RectMask>();
    Node* content = view->CreateChild("content");
    content->Rect().anchorMin = {0, 1};
    content->Rect().anchorMax = {1, 1};
    content->Rect().pivot = {0.5f, 1};
    content->Rect().sizeDelta = {0, 300};
    Node* row = s.Box(content, "row", {0, 250, 100, 40});  // near the top of the content
    int clicks = 0;
    row->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    auto* sr = view->AddComponent<ScrollRect>();
    sr->content = &content->Rect();
    EXPECT_EQ(sr->NormalizedPosition(), Vector2(0, 1));

    // A drag that starts on the row scrolls and does not click it.
    s.Frame([&] { s.input.FeedTouchDown(1, {50, 60}); });
    s.Frame([&] { s.input.FeedTouchMove(1, {50, 90}); });
    s.Frame([&] { s.input.FeedTouchMove(1, {50, 110}); });
    s.Frame([&] { s.input.FeedTouchUp(1, {50, 110}); });
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(content->Rect().anchoredPosition, Vector2(0, 50));
    sr->StopMovement();
    // Never past the bottom end (300 - 100), nor above the top.
    s.Frame([&] { s.input.FeedTouchDown(2, {50, 10}); });
    s.Frame([&] { s.input.FeedTouchMove(2, {50, 900}); });
    s.Frame([&] { s.input.FeedTouchUp(2, {50, 900}); });
    EXPECT_EQ(content->Rect().anchoredPosition, Vector2(0, 200));
    EXPECT_FLOAT_EQ(sr->NormalizedPosition().y, 0.0f);
    sr->StopMovement();
    // The wheel: a notch up shows what is above.
    s.Frame([&] {
        s.input.FeedMouseMove({50, 50});
        s.input.FeedMouseWheel({0, 1});
    });
    EXPECT_EQ(content->Rect().anchoredPosition, Vector2(0, 200 - sr->wheelStep));
    sr->SetNormalizedPosition({0, 1});
    EXPECT_EQ(content->Rect().anchoredPosition, Vector2(0, 0));
    // Key steps move by what is asked and stop at either end.
    EXPECT_EQ(sr->ScrollBy({0, 150}), Vector2(0, 150));
    EXPECT_EQ(sr->ScrollBy({0, 150}), Vector2(0, 50));
    EXPECT_EQ(sr->ScrollBy({0, -500}), Vector2(0, -200));
    // A tap without a drag still reaches the row.
    s.Tap({50, 70});
    EXPECT_EQ(clicks, 1);
    // Content shorter than the view sits at the top whatever is done to it.
    content->Rect().sizeDelta = {0, 60};
    s.Frame([&] { s.input.FeedMouseWheel({0, -3}); });
    EXPECT_EQ(content->Rect().anchoredPosition, Vector2(0, 0));
}

TEST(InputModel, FingerIndicesPhasesAndCancel) {
    Input in;
    in.BeginFrame();
    in.FeedTouchDown(1001, {10, 10});
    in.FeedTouchDown(1002, {20, 20});
    ASSERT_EQ(in.TouchCount(), 2);
    EXPECT_EQ(in.GetTouch(0).fingerId, 0);
    EXPECT_EQ(in.GetTouch(1).fingerId, 1);
    EXPECT_EQ(in.GetTouch(0).phase, Input::TouchPhase::Began);
    in.BeginFrame();
    in.FeedTouchMove(1002, {25, 20});
    EXPECT_EQ(in.GetTouch(0).phase, Input::TouchPhase::Stationary);
    EXPECT_EQ(in.GetTouch(1).phase, Input::TouchPhase::Moved);
    EXPECT_EQ(in.GetTouch(1).deltaPosition, Vector2(5, 0));
    in.FeedTouchUp(1001, {10, 10});
    EXPECT_EQ(in.GetTouch(0).phase, Input::TouchPhase::Ended);
    in.BeginFrame();
    ASSERT_EQ(in.TouchCount(), 1);
    in.FeedTouchDown(1003, {30, 30});  // takes the lowest free index again
    EXPECT_EQ(in.GetTouch(0).fingerId, 0);
    EXPECT_EQ(in.GetTouch(0).deviceFinger, 1003);
    EXPECT_EQ(in.GetTouch(1).fingerId, 1);
    in.FeedKey(Input::Key::Space, true);
    EXPECT_TRUE(in.GetKey(Input::Key::Space));
    EXPECT_TRUE(in.GetKeyDown(Input::Key::Space));
    in.CancelAll();
    EXPECT_EQ(in.GetTouch(0).phase, Input::TouchPhase::Cancelled);
    EXPECT_FALSE(in.GetKey(Input::Key::Space));
    in.BeginFrame();
    EXPECT_EQ(in.TouchCount(), 0);
}

}  // namespace
}  // namespace zq
