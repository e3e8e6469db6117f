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
#include <unordered_map>

#include "runtime/Input.h"
#include "runtime/ui/Component.h"
#include "runtime/ui/Node.h"

namespace zq {

class Canvas;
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

    Canvas& canvas_;
    Input& input_;
    std::unordered_map<int, PointerState> pointers_;
    Node::Handle focusedNode_;
    TextInput* focused_ = nullptr;  // valid while focusedNode_ is
    float timeSec_ = 0.0f;
};

}  // namespace zq
