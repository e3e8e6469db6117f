#pragma once
// EventSystem: routes the frame's pointer and text events of an Input to a Canvas.
//   press: the topmost raycast target under the pointer; Down goes to the nearest node, from
//     that target upwards, that takes it; Up later goes to the same node;
//   click: raised on release when no drag happened and the release hits the same click taker;
//   drag: once the pointer moved dragThresholdPixels from the press, BeginDrag, Drag per move
//     and EndDrag on release go to the nearest drag taker above the pressed target.
// A wheel turn goes to the nearest scroll taker under the mouse.
// A press on a TextInput focuses it; a press anywhere else, Return or Escape ends editing.
// While a field has focus, Input.textInputWanted asks the pump for the platform's text entry.
//
// Keyboard navigation, among the navigable widgets under the navigation root in tree order:
// Tab selects the next one (Shift+Tab the previous), Down and Right the next, Up and Left the
// previous once something is selected (a slider takes left and right itself); Return or Space
// submits the selected widget (a field starts editing); a pointer press drops the selection.
// Tab also leaves a field being edited. The selected widget draws a focus ring.
#include <bitset>
#include <unordered_map>
#include <vector>

#include "runtime/Input.h"
#include "runtime/ui/Component.h"
#include "runtime/ui/Node.h"

namespace zq {

class Canvas;
class Selectable;
class TextInput;

class EventSystem {
public:
    EventSystem(Canvas& canvas, Input& input) : canvas_(canvas), input_(input) {}

    float dragThresholdPixels = 10.0f;

    // Handles everything Input gathered this frame.
    void Process(float timeSec, float deltaTimeSec);

    void SetFocus(TextInput* field);
    TextInput* Focused() const;
    // The nearest node from `from` upwards with a component that takes `kind`.
    static Node* FindTaker(Node* from, Component::PointerKind kind);

    // Null turns navigation off (and drops the selection); a new root drops it too.
    void SetNavigationRoot(Node* root);
    Node* NavigationRoot() const { return navigationRoot_.Get(); }
    Selectable* Selected() const;
    void Select(Selectable* widget);
    // The navigable widgets under the root, in Tab order.
    std::vector<Selectable*> NavigationOrder() const;
    // Whether a field or the navigation used this key this frame (callers leave it alone).
    bool KeyUsed(Input::Key key) const { return usedKeys_.test(static_cast<std::size_t>(key)); }

private:
    struct PointerState {
        Node::Handle pressTarget, clickTarget, dragTarget, pressHit;
        Vector2 pressPosition, lastPosition;
        bool down = false;
        bool dragging = false;
    };

    void Send(Node* target, Component::PointerKind kind, PointerEventData& e);
    void OnDown(int id, Vector2 pos, float dt);
    void OnMove(int id, Vector2 pos, float dt);
    void OnUp(int id, Vector2 pos, float dt, bool cancelled);
    PointerEventData MakeData(int id, const PointerState& s, Vector2 pos, float dt);
    void Navigate(bool editedBefore);
    void Move(int direction);
    void Use(Input::Key key) { usedKeys_.set(static_cast<std::size_t>(key)); }

    Canvas& canvas_;
    Input& input_;
    std::unordered_map<int, PointerState> pointers_;
    Node::Handle focusedNode_;
    TextInput* focused_ = nullptr;  // valid while focusedNode_ is
    Node::Handle navigationRoot_;
    Node::Handle selectedNode_;
    Selectable* selected_ = nullptr;  // valid while selectedNode_ is
    std::bitset<static_cast<std::size_t>(Input::Key::COUNT)> usedKeys_;
    float timeSec_ = 0.0f;
};

}  // namespace zq
