/*
 * Acts as a finger and keyboard for the real UI. Gestures are not carried out when asked for: Tap,
 * Swipe, Type and Key only queue small steps, and each call of Feed plays one of them into the
 * app's Input. A caller therefore queues a gesture and waits until the driver is idle before it
 * looks at the result. The other methods only read the UI, to find nodes and to tell when a view
 * or a node is ready to be touched.
 */
#include "app/zelquin/UiDriver.h"

#include <cmath>

#include "app/zelquin/GameApp.h"
#include "runtime/ui/Canvas.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "shell/ScenesManager.h"

namespace zq {

// The step is taken off the queue before it runs, so a step that queues more does not disturb the
// one being played.
void UiDriver::Feed() {
    if (steps_.empty()) return;
    auto step = std::move(steps_.front());
    steps_.pop_front();
    step(app_.GetInput());
}

// Press and release are separate steps, so the UI sees the button held for a frame. The pointer
// moves there first, so the press does not come from an old place.
void UiDriver::Tap(Vector2 pixel) {
    steps_.push_back([pixel](Input& in) {
        in.FeedMouseMove(pixel);
        in.FeedMouseButton(0, true, pixel);
    });
    steps_.push_back([pixel](Input& in) { in.FeedMouseButton(0, false, pixel); });
}

// Takes ten steps: a press, eight equal moves and a release. From x 100 with dx 80 the moves go to
// 110, 120 and so on up to 180, where the release follows; y stays the same.
void UiDriver::Swipe(Vector2 from, float dx) {
    constexpr int MOVES = 8;
    steps_.push_back([from](Input& in) {
        in.FeedMouseMove(from);
        in.FeedMouseButton(0, true, from);
    });
    for (int i = 1; i <= MOVES; ++i) {
        const Vector2 at{from.x + dx * static_cast<float>(i) / MOVES, from.y};
        steps_.push_back([at](Input& in) { in.FeedMouseMove(at); });
    }
    const Vector2 end{from.x + dx, from.y};
    steps_.push_back([end](Input& in) { in.FeedMouseButton(0, false, end); });
}

// The whole text arrives as one event in one step, to whatever has the focus by then.
void UiDriver::Type(const std::string& utf8) {
    steps_.push_back([utf8](Input& in) { in.FeedText(utf8); });
}

void UiDriver::Key(Input::Key key) {
    steps_.push_back([key](Input& in) { in.FeedKey(key, true); });
    steps_.push_back([key](Input& in) { in.FeedKey(key, false); });
}

Node* UiDriver::Find(const std::string& path) const { return app_.GetCanvas().Root().Find(path); }

Vector2 UiDriver::CenterOf(Node* node) { return node->Rect().WorldRect().center(); }

// Tests one point, the node's centre. A hit on a child counts as well, such as the label on a
// button. A null node is simply not tappable, so the result of Find can be passed straight in.
bool UiDriver::IsTappable(Node* node) const {
    if (!node || !node->ActiveInHierarchy() || CanvasGroup::EffectiveAlpha(*node) < 0.99f) return false;
    Node* hit = app_.GetCanvas().Raycast(CenterOf(node));
    return hit && (hit == node || node->IsAncestorOf(hit));
}

std::string UiDriver::CurrentView() const {
    BaseView* view = app_.GetScenesManager().GetCurrentView();
    return view ? view->Name() : std::string();
}

bool UiDriver::IsViewReady(const std::string& name) const {
    BaseView* view = app_.GetScenesManager().GetCurrentView();
    if (!view || view->Name() != name) return false;
    Node* node = view->ViewNode();
    // A view that has no node yet skips the checks on its own node.
    if (node && (!node->ActiveInHierarchy() || CanvasGroup::EffectiveAlpha(*node) < 0.99f)) return false;
    // The transition is over: the view has scaled back to size and the one it replaced has
    // faded out (a picture taken earlier shows both over each other).
    if (node && std::abs(node->localScale.x - 1.0f) > 0.001f) return false;
    // Only views caught in the middle of a fade hold this up. One at alpha 0.5 does; one fully
    // shown or fully faded does not.
    for (BaseView* other : app_.GetScenesManager().ViewList()) {
        Node* n = other == view ? nullptr : other->ViewNode();
        if (!n || !n->ActiveInHierarchy()) continue;
        const float alpha = CanvasGroup::EffectiveAlpha(*n);
        if (alpha > 0.01f && alpha < 0.99f) return false;
    }
    return true;
}

// Level 0 is the node itself, so a depth of 3 prints it and three levels below. A null node gives
// an empty text.
std::string UiDriver::DescribeTree(const Node* node, int depth) {
    std::string out;
    std::function<void(const Node*, int)> walk = [&](const Node* n, int level) {
        out += std::string(static_cast<std::size_t>(level) * 2, ' ') + n->name;
        if (!n->ActiveSelf()) out += " (inactive)";
        if (const Label* l = n->GetComponent<Label>(); l && !l->text.empty()) out += "  \"" + l->text + "\"";
        out += "\n";
        if (level >= depth) return;
        for (int i = 0; i < n->ChildCount(); ++i) walk(n->GetChild(i), level + 1);
    };
    if (node) walk(node, 0);
    return out;
}

}  // namespace zq
