#include "runtime/ui/EventSystem.h"

#include "runtime/ui/Canvas.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/PointerEventData.h"
#include "runtime/ui/ScrollRect.h"
#include "runtime/ui/Selectable.h"
#include "runtime/ui/TextInput.h"

namespace zq {

using Kind = Component::PointerKind;

Node* EventSystem::FindTaker(Node* from, Kind kind) {
    for (Node* n = from; n; n = n->Parent()) {
        for (auto& c : n->Components()) {
            if (c->TakesPointer(kind)) return n;
        }
    }
    return nullptr;
}

// One component at most gets the event. An inactive target gets nothing, so a node hidden in the
// middle of a drag receives no further Drag and no EndDrag while it stays hidden.
void EventSystem::Send(Node* target, Kind kind, PointerEventData& e) {
    if (!target || !target->ActiveInHierarchy()) return;
    Node::Handle h = target->GetHandle();
    // The first component of the node that takes the event; it may destroy the node.
    for (std::size_t i = 0; h && i < target->Components().size(); ++i) {
        Component* c = target->Components()[i].get();
        if (c->TakesPointer(kind)) {
            c->OnPointer(kind, e);
            return;
        }
    }
}

PointerEventData EventSystem::MakeData(int id, const PointerState& s, Vector2 pos, float dt) {
    PointerEventData e;
    e.pointerId = id;
    e.position = pos;
    // The delta counts from the pointer's last handled position, not from the press. After a press
    // at x 100 and moves to 106 and 112, the second move has delta 6; handlers that need the full
    // 12 subtract pressPosition.
    e.delta = pos - s.lastPosition;
    e.pressPosition = s.pressPosition;
    e.deltaTimeSec = dt;
    // This is the node that was hit, which may lie below the one that takes the event.
    e.pressNode = s.pressHit.Get();
    e.dragging = s.dragging;
    e.eventSystem = this;
    return e;
}

void EventSystem::OnDown(int id, Vector2 pos, float dt) {
    PointerState& s = pointers_[id];
    if (s.down) OnUp(id, s.lastPosition, dt, true);  // a lost release
    // OnUp erases the entry that s refers to, so s must not be used from here on; the new state is
    // built apart and stored under the id before any handler runs.
    PointerState fresh;
    fresh.down = true;
    fresh.pressPosition = fresh.lastPosition = pos;
    Node* hit = canvas_.Raycast(pos);
    fresh.pressHit = hit ? hit->GetHandle() : Node::Handle{};
    Node* press = FindTaker(hit, Kind::Down);
    Node* click = FindTaker(hit, Kind::Click);
    Node* drag = FindTaker(hit, Kind::BeginDrag);
    // A node that takes BeginDrag is preferred even to a nearer one that takes only Drag.
    if (!drag) drag = FindTaker(hit, Kind::Drag);
    if (press) fresh.pressTarget = press->GetHandle();
    if (click) fresh.clickTarget = click->GetHandle();
    if (drag) fresh.dragTarget = drag->GetHandle();
    pointers_[id] = fresh;

    TextInput* before = Focused();
    PointerEventData e = MakeData(id, fresh, pos, dt);
    Send(press, Kind::Down, e);
    // Ends editing only if the Down handler left the focus alone and the press did not land on the
    // focused field's own node. If the handler focused another field, that focus stays; a press
    // that no node takes drops it.
    if (before && Focused() == before && !(press && before->node().GetHandle() == press->GetHandle())) SetFocus(nullptr);
}

void EventSystem::OnMove(int id, Vector2 pos, float dt) {
    auto it = pointers_.find(id);
    if (it == pointers_.end() || !it->second.down) return;
    PointerState& s = it->second;
    // The distance is measured straight from the press, not summed along the path. With the
    // default 10, a press at (100, 100) starts dragging at (106, 108), exactly 10 away. That same
    // move then sends Drag too, with the same delta, as lastPosition advances only at the end.
    if (!s.dragging && s.dragTarget && (pos - s.pressPosition).Length() >= dragThresholdPixels) {
        s.dragging = true;
        PointerEventData e = MakeData(id, s, pos, dt);
        e.dragging = true;
        Send(s.dragTarget.Get(), Kind::BeginDrag, e);
    }
    if (s.dragging) {
        PointerEventData e = MakeData(id, s, pos, dt);
        Send(s.dragTarget.Get(), Kind::Drag, e);
    }
    auto again = pointers_.find(id);  // a handler may have pressed another pointer
    if (again != pointers_.end()) again->second.lastPosition = pos;
}

void EventSystem::OnUp(int id, Vector2 pos, float dt, bool cancelled) {
    auto it = pointers_.find(id);
    if (it == pointers_.end() || !it->second.down) return;
    // The state is copied and its entry erased before any handler runs, so nothing a handler does
    // to pointers_ can disturb this release. Up comes first, then either EndDrag or Click. A
    // cancelled pointer still sends Up, and EndDrag if it was dragging, so handlers can undo their
    // pressed state, but it never clicks.
    PointerState s = it->second;
    pointers_.erase(it);
    PointerEventData e = MakeData(id, s, pos, dt);
    Send(s.pressTarget.Get(), Kind::Up, e);
    if (s.dragging) {
        Send(s.dragTarget.Get(), Kind::EndDrag, e);
    } else if (!cancelled && s.clickTarget) {
        // The hit test comes after Up and so sees what that handler changed. Click takers are
        // compared, not hit nodes: pressing a button's label and releasing on its background still
        // clicks.
        Node* upHit = canvas_.Raycast(pos);
        Node* clickAtUp = FindTaker(upHit, Kind::Click);
        if (clickAtUp && clickAtUp == s.clickTarget.Get()) Send(clickAtUp, Kind::Click, e);
    }
}

void EventSystem::Process(float timeSec, float dt) {
    timeSec_ = timeSec;
    usedKeys_.reset();
    const auto& events = input_.PointerEvents();
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Input::PointerEvent& ev = events[i];
        switch (ev.type) {
            case Input::PointerEventType::Down:
                Select(nullptr);
                OnDown(ev.pointerId, ev.position, dt);
                break;
            case Input::PointerEventType::Move: {
                // Moves of one pointer in a row make one move: the handler sees the frame's motion.
                bool superseded = i + 1 < events.size() && events[i + 1].type == Input::PointerEventType::Move &&
                                  events[i + 1].pointerId == ev.pointerId;
                if (!superseded) OnMove(ev.pointerId, ev.position, dt);
                break;
            }
            case Input::PointerEventType::Up: OnUp(ev.pointerId, ev.position, dt, false); break;
            case Input::PointerEventType::Cancel: OnUp(ev.pointerId, ev.position, dt, true); break;
            case Input::PointerEventType::Scroll: {
                Node* target = FindTaker(canvas_.Raycast(ev.position), Kind::Scroll);
                PointerEventData e;
                e.pointerId = ev.pointerId;
                e.position = ev.position;
                e.scrollDelta = ev.scroll;
                e.deltaTimeSec = dt;
                e.eventSystem = this;
                Send(target, Kind::Scroll, e);
                break;
            }
        }
    }

    if (TextInput* f = Focused(); f && (!f->node().ActiveInHierarchy() || !f->IsInteractable())) SetFocus(nullptr);
    const bool edited = Focused() != nullptr;
    for (const Input::TextEvent& te : input_.TextEvents()) {
        TextInput* f = Focused();
        if (!f) break;
        if (te.type == Input::TextEventType::Key) Use(te.key);
        if (te.type == Input::TextEventType::Key && (te.key == Input::Key::Return || te.key == Input::Key::Escape) &&
            f->Composition().empty()) {
            SetFocus(nullptr);
            continue;
        }
        f->HandleTextEvent(te, timeSec);
    }
    Navigate(edited);

    TextInput* f = Focused();
    input_.textInputWanted = f != nullptr;
    if (f) {
        Rect r = f->node().Rect().WorldRect();
        float h = static_cast<float>(canvas_.PixelHeight());
        input_.textInputRect[0] = r.x;
        input_.textInputRect[1] = h - r.yMax();
        input_.textInputRect[2] = r.width;
        input_.textInputRect[3] = r.height;
    }
    canvas_.Root().CollectDestroyed();
}

namespace {
bool Shown(const Node& node) {
    return node.ActiveInHierarchy() && CanvasGroup::EffectiveAlpha(node) > 0.01f && CanvasGroup::EffectiveInteractable(node);
}

void Collect(Node& node, std::vector<Selectable*>& out) {
    if (!node.ActiveSelf() || node.IsDestroyed()) return;
    if (auto* g = node.GetComponent<CanvasGroup>(); g && (g->alpha <= 0.01f || !g->interactable)) return;
    for (auto& c : node.Components()) {
        if (auto* s = dynamic_cast<Selectable*>(c.get()); s && s->navigable && s->IsInteractable()) {
            out.push_back(s);
            break;
        }
    }
    for (int i = 0; i < node.ChildCount(); ++i) Collect(*node.GetChild(i), out);
}
}  // namespace

void EventSystem::SetNavigationRoot(Node* root) {
    if (root == navigationRoot_.Get()) return;
    Select(nullptr);
    navigationRoot_ = root ? root->GetHandle() : Node::Handle{};
}

Selectable* EventSystem::Selected() const { return selectedNode_ ? selected_ : nullptr; }

void EventSystem::Select(Selectable* widget) {
    if (Selectable* old = Selected()) old->focusRing = false;
    selectedNode_ = {};
    selected_ = nullptr;
    if (!widget) return;
    selectedNode_ = widget->node().GetHandle();
    selected_ = widget;
    widget->focusRing = true;
    // A widget in a scrolled list comes into sight.
    for (Node* n = widget->node().Parent(); n; n = n->Parent()) {
        auto* scroll = n->GetComponent<ScrollRect>();
        if (!scroll || !scroll->vertical) continue;
        const Rect view = n->Rect().WorldRect(), w = widget->node().Rect().WorldRect();
        const float scale = canvas_.ScaleFactor() > 0 ? canvas_.ScaleFactor() : 1.0f;
        if (w.yMin() < view.yMin()) scroll->ScrollBy({0, (view.yMin() - w.yMin()) / scale});
        else if (w.yMax() > view.yMax()) scroll->ScrollBy({0, (view.yMax() - w.yMax()) / scale});
        break;
    }
}

std::vector<Selectable*> EventSystem::NavigationOrder() const {
    std::vector<Selectable*> order;
    if (Node* root = navigationRoot_.Get(); root && Shown(*root)) Collect(*root, order);
    return order;
}

void EventSystem::Move(int direction) {
    const std::vector<Selectable*> order = NavigationOrder();
    if (order.empty()) {
        Select(nullptr);
        return;
    }
    const auto n = static_cast<int>(order.size());
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (order[static_cast<std::size_t>(i)] == Selected()) at = i;
    const int next = at < 0 ? (direction > 0 ? 0 : n - 1) : ((at + direction) % n + n) % n;
    Select(order[static_cast<std::size_t>(next)]);
}

void EventSystem::Navigate(bool edited) {
    Node* root = navigationRoot_.Get();
    if (Selectable* s = Selected(); s && (!root || !root->IsAncestorOf(&s->node()) || !Shown(s->node()))) Select(nullptr);
    if (!root) return;
    if (input_.GetKeyDown(Input::Key::Tab)) {
        Use(Input::Key::Tab);
        if (edited) SetFocus(nullptr);
        Move(input_.GetKey(Input::Key::Shift) ? -1 : 1);
        return;
    }
    if (edited || Focused()) return;
    Selectable* s = Selected();
    if (!s) return;
    auto pressed = [this](Input::Key k) {
        if (!input_.GetKeyDown(k)) return false;
        Use(k);
        return true;
    };
    if (pressed(Input::Key::Down)) Move(1);
    else if (pressed(Input::Key::Up)) Move(-1);
    else if (pressed(Input::Key::Right)) {
        if (!s->Step(1)) Move(1);
    } else if (pressed(Input::Key::Left)) {
        if (!s->Step(-1)) Move(-1);
    } else if (pressed(Input::Key::Return) || pressed(Input::Key::Space)) {
        if (auto* field = dynamic_cast<TextInput*>(s)) SetFocus(field);
        else s->Submit();
    }
}

TextInput* EventSystem::Focused() const { return focusedNode_ ? focused_ : nullptr; }

// Focus is cleared before OnBlur, so Focused() is null inside it, and the old field's OnBlur runs
// before the new one's OnFocus. Focusing the current field again does nothing.
void EventSystem::SetFocus(TextInput* field) {
    TextInput* current = Focused();
    if (current == field) return;
    focusedNode_ = {};
    focused_ = nullptr;
    if (current) current->OnBlur();
    if (field) {
        focusedNode_ = field->node().GetHandle();
        focused_ = field;
        field->OnFocus(timeSec_);
    }
}

}  // namespace zq
