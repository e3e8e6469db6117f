// Keyboard navigation through a view's widgets: Tab order, what is skipped, arrows, submit,
// fields, the ring, and which keys it leaves to the caller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/Input.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Canvas.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Dropdown.h"
#include "runtime/ui/EventSystem.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/RectMask.h"
#include "runtime/ui/ScrollRect.h"
#include "runtime/ui/Slider.h"
#include "runtime/ui/TextInput.h"

namespace zq {
namespace {

// A canvas with one view and a recorded input, driven a frame at a time by Key(). The declaration
// order matters: events is built from canvas and input, and view is a child of the canvas root, so
// canvas and input have to come first.
struct Scene {
    Canvas canvas{{400, 300}, 0.0f};
    Input input;
    EventSystem events{canvas, input};
    Node* view = canvas.Root().CreateChild("View");
    float time = 0.0f;
    std::vector<std::string> clicks;

    Scene() {
        canvas.Layout(400, 300);
        view->Rect().SetStretch();
        events.SetNavigationRoot(view);
    }
    // Puts a 40 x 40 box with its lower-left corner at (x, 10) under the view. Tests step x by 50,
    // which leaves a gap of 10 between neighbours.
    template <typename T>
    T* Widget(const std::string& name, float x) {
        Node* n = view->CreateChild(name);
        n->Rect().SetFixed({0, 0}, {40, 40}, {x, 10}, {0, 0});
        n->AddComponent<Image>();
        return n->AddComponent<T>();
    }
    // The listener outlives this call, so it holds its own copy of the name. It also holds this,
    // so a Scene has to stay where it was built.
    Button* Btn(const std::string& name, float x) {
        Button* b = Widget<Button>(name, x);
        b->onClick.AddListener([this, name] { clicks.push_back(name); });
        return b;
    }
    // One key press as one frame. Shift goes down before the key so that it is already held when
    // Process runs. The releases come after Process, so the next call feeds a fresh press, and
    // KeyUsed still answers for this frame until then.
    void Key(Input::Key key, bool shift = false) {
        input.BeginFrame();
        if (shift) input.FeedKey(Input::Key::Shift, true);
        input.FeedKey(key, true);
        time += 1.0f / 60.0f;
        events.Process(time, 1.0f / 60.0f);
        input.FeedKey(key, false);
        if (shift) input.FeedKey(Input::Key::Shift, false);
    }
    // A dash stands for no selection, so no widget in a test may be named that.
    std::string Selected() const { return events.Selected() ? events.Selected()->node().name : "-"; }
};

TEST(KeyboardNavigation, TabOrderSkipsWhatCannotBeUsedAndWraps) {
    Scene s;
    s.Btn("a", 0);
    // Four buttons between a and b, each unusable for its own reason: inactive node, not
    // interactable, group alpha 0, not navigable. Were one of them reachable, the second Tab would
    // stop there instead of on b.
    Button* hidden = s.Btn("hidden", 50);
    hidden->node().SetActive(false);
    Button* off = s.Btn("off", 100);
    off->interactable = false;
    Button* faded = s.Btn("faded", 150);
    faded->node().AddComponent<CanvasGroup>()->alpha = 0.0f;
    Button* skipped = s.Btn("skipped", 200);
    skipped->navigable = false;
    s.Btn("b", 250);
    Node* outside = s.canvas.Root().CreateChild("Other");  // another view's widget
    outside->AddComponent<Button>();

    // Arrows do nothing until Tab has selected something: a round's arrows steer.
    s.Key(Input::Key::Down);
    EXPECT_EQ(s.Selected(), "-");
    EXPECT_FALSE(s.events.KeyUsed(Input::Key::Down));
    // Each step starts from the selection the one before it left. Tab from b wraps to a, and
    // Shift+Tab from a wraps back to b. Left and Up then go backwards, Right and Down forwards,
    // wrapping in the same way.
    const struct {
        Input::Key key;
        bool shift;
        const char* selected;
    } steps[] = {
        {Input::Key::Tab, false, "a"},   {Input::Key::Tab, false, "b"},  {Input::Key::Tab, false, "a"},
        {Input::Key::Tab, true, "b"},    {Input::Key::Left, false, "a"}, {Input::Key::Down, false, "b"},
        {Input::Key::Right, false, "a"}, {Input::Key::Up, false, "b"},
    };
    for (const auto& step : steps) {
        s.Key(step.key, step.shift);
        EXPECT_EQ(s.Selected(), step.selected);
        EXPECT_TRUE(s.events.KeyUsed(step.key));
    }
    EXPECT_TRUE(s.events.Selected()->focusRing);
}

TEST(KeyboardNavigation, SubmitActsOnTheSelectedWidgetAndAPressDropsTheRing) {
    Scene s;
    Button* go = s.Btn("go", 0);
    auto* choice = s.Widget<Dropdown>("choice", 50);
    choice->AddOptions({"one", "two"});
    std::vector<int> chosen;
    choice->onValueChanged.AddListener([&](int v) { chosen.push_back(v); });
    auto* volume = s.Widget<Slider>("volume", 100);
    volume->SetValueWithoutNotify(0.5f);

    s.Key(Input::Key::Return);  // nothing selected: Return is left to the caller
    EXPECT_FALSE(s.events.KeyUsed(Input::Key::Return));
    EXPECT_TRUE(s.clicks.empty());
    s.Key(Input::Key::Tab);
    s.Key(Input::Key::Return);
    EXPECT_EQ(s.clicks, std::vector<std::string>{"go"});
    EXPECT_TRUE(s.events.KeyUsed(Input::Key::Return));
    s.Key(Input::Key::Tab);
    s.Key(Input::Key::Space);
    s.Key(Input::Key::Space);
    EXPECT_EQ(chosen, (std::vector<int>{1, 0}));  // steps on, round to the first
    s.Key(Input::Key::Tab);
    s.Key(Input::Key::Right);  // a slider takes left and right itself
    EXPECT_EQ(s.Selected(), "volume");
    // One press adds a tenth: 0.5 becomes 0.6, compared with a tolerance because the sum is in
    // floats.
    EXPECT_NEAR(volume->Value(), 0.6f, 1e-5f);

    // A press anywhere drops the selection and its ring.
    s.input.BeginFrame();
    // The widgets cover y 10 to 50, so this point hits none of them: even a press on empty space
    // counts. The time of 1.0 below lies after the eight key frames, which end near 0.13.
    s.input.FeedMouseButton(0, true, {300, 200});
    s.events.Process(1.0f, 0.02f);
    EXPECT_EQ(s.Selected(), "-");
    EXPECT_FALSE(volume->focusRing);
    (void)go;
}

TEST(KeyboardNavigation, ReturnEditsAFieldTabLeavesItAndItsKeysAreItsOwn) {
    Scene s;
    auto* field = s.Widget<TextInput>("field", 0);
    s.Btn("after", 50);
    s.Key(Input::Key::Tab);
    // Tab only selects a field; it takes Return to start editing.
    s.Key(Input::Key::Return);
    EXPECT_TRUE(field->IsFocused());
    // While editing, arrows move the caret and Return ends the edit: no navigation, no caller.
    s.Key(Input::Key::Right);
    EXPECT_EQ(s.Selected(), "field");
    s.Key(Input::Key::Return);
    EXPECT_FALSE(field->IsFocused());
    // The Return that ends the edit counts as used, so the caller does not also act on it.
    EXPECT_TRUE(s.events.KeyUsed(Input::Key::Return));
    EXPECT_TRUE(s.clicks.empty());
    // The field stays selected after its edit ends, so Return opens it again.
    s.Key(Input::Key::Return);
    EXPECT_TRUE(field->IsFocused());
    // A single Tab both ends the edit and moves on.
    s.Key(Input::Key::Tab);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(s.Selected(), "after");

    // Another root drops the selection.
    s.events.SetNavigationRoot(nullptr);
    EXPECT_EQ(s.Selected(), "-");
}

TEST(KeyboardNavigation, ASelectedWidgetInAScrolledListComesIntoSight) {
    Scene s;
    Node* viewport = s.view->CreateChild("Viewport");
    viewport->Rect().SetFixed({0, 0}, {200, 100}, {0, 0}, {0, 0});
    viewport->AddComponent<RectMask>();
    auto* scroll = viewport->AddComponent<ScrollRect>();
    Node* content = viewport->CreateChild("Content");
    content->Rect().anchorMin = {0, 1};
    content->Rect().anchorMax = {1, 1};
    content->Rect().pivot = {0.5f, 1};
    content->Rect().sizeDelta = {0, 250};
    scroll->content = &content->Rect();
    for (int i = 0; i < 5; ++i) {
        Node* row = content->CreateChild("row" + std::to_string(i));
        row->Rect().anchorMin = row->Rect().anchorMax = {0.5f, 1};
        // With anchor and pivot at the top, the position below is the row's top edge measured from
        // the content's top. Row 4 spans 200 to 240 down, so a view 100 tall shows it whole only
        // once the content has moved up by at least 140.
        row->Rect().pivot = {0.5f, 1};
        row->Rect().sizeDelta = {200, 40};
        row->Rect().anchoredPosition = {0, -50.0f * static_cast<float>(i)};
        row->AddComponent<Image>();
        row->AddComponent<Button>();
    }
    // The first Tab selects row0, so the fifth reaches row4.
    for (int i = 0; i < 5; ++i) s.Key(Input::Key::Tab);
    ASSERT_EQ(s.Selected(), "row4");
    // The viewport itself stays put, so its rectangle serves both checks. A row's rectangle moves
    // with the content and has to be read again after each scroll.
    const Rect view = viewport->Rect().WorldRect(), last = s.events.Selected()->node().Rect().WorldRect();
    EXPECT_GE(last.yMin(), view.yMin() - 0.5f);
    s.Key(Input::Key::Tab);  // round to the first, back at the top
    EXPECT_EQ(s.Selected(), "row0");
    EXPECT_LE(s.events.Selected()->node().Rect().WorldRect().yMax(), view.yMax() + 0.5f);
}

}  // namespace
}  // namespace zq
