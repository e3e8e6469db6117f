#pragma once
// PointerEventData: what a UI pointer event carries. Positions are canvas pixels (origin
// bottom-left). `delta` is the movement since the previous event of this pointer, and
// `deltaTimeSec` the frame's duration, so a handler can tell a flick from a slow drag.
#include "runtime/Vector2.h"

namespace zq {

class Node;
class EventSystem;

struct PointerEventData {
    int pointerId = 0;
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    Vector2 scrollDelta;  // wheel notches, for Scroll
    float deltaTimeSec = 0.0f;
    Node* pressNode = nullptr;  // the node hit by the press
    bool dragging = false;
    EventSystem* eventSystem = nullptr;
};

}  // namespace zq
