/*
 * Turns device reports into one frame's input, kept in two forms: state and edges to poll, and
 * ordered pointer and text event lists to route. BeginFrame has to run before a frame's reports
 * are fed, because it clears edges, deltas and lists while held buttons and keys carry over. A
 * touch is matched by its device finger while down, but readers know it by a small index that
 * stays taken until BeginFrame drops the touch.
 */
#include "runtime/Input.h"

#include <algorithm>

namespace zq {

void Input::BeginFrame() {
    // Finished touches must go before the loop below, which would otherwise mark them Stationary
    // and so make them look held again.
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
    });
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    for (int i = 0; i < 3; ++i) mouseDown_[i] = mouseUp_[i] = false;
    mouseScroll_ = {};
    std::fill(std::begin(keysDown_), std::end(keysDown_), false);
    pointerEvents_.clear();
    textEvents_.clear();
}

// Skips finished touches, which stay listed until the next BeginFrame, so a device finger id
// reused within a frame matches its new touch. The pointer is valid until touches_ is next
// inserted into or erased from.
Input::Touch* Input::FindTouch(std::int64_t deviceFinger) {
    for (Touch& t : touches_) {
        if (t.deviceFinger == deviceFinger && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Cancelled) return &t;
    }
    return nullptr;
}

// Touches that ended this frame still occupy their index: if 0 has just ended and 2 is down, the
// result is 1.
int Input::LowestFreeFingerId() const {
    for (int id = 0;; ++id) {
        bool used = std::any_of(touches_.begin(), touches_.end(), [id](const Touch& t) { return t.fingerId == id; });
        if (!used) return id;
    }
}

void Input::FeedTouchDown(std::int64_t deviceFinger, Vector2 position) {
    // The cancelled touch keeps its index for this frame, so if it was 0 and no other touch is
    // listed, the new one gets 1.
    if (FindTouch(deviceFinger)) FeedTouchUp(deviceFinger, position, true);  // a lost up event
    Touch t;
    t.fingerId = LowestFreeFingerId();
    t.phase = TouchPhase::Began;
    t.position = position;
    t.deviceFinger = deviceFinger;
    // Inserting before the first larger index keeps touches_ sorted: with 0 and 2 listed, 1 goes
    // between them.
    auto at = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& o) { return o.fingerId > t.fingerId; });
    touches_.insert(at, t);
    pointerEvents_.push_back({PointerEventType::Down, t.fingerId, position});
}

void Input::FeedTouchMove(std::int64_t deviceFinger, Vector2 position) {
    Touch* t = FindTouch(deviceFinger);
    if (!t) return;
    // Several moves in one frame add up, so the delta must be taken before position is
    // overwritten: x going 10, 14, 13 gives 4 - 1 = 3.
    t->deltaPosition += position - t->position;
    t->position = position;
    if (t->phase == TouchPhase::Stationary) t->phase = TouchPhase::Moved;  // a began stays began this frame
    pointerEvents_.push_back({PointerEventType::Move, t->fingerId, position});
}

void Input::FeedTouchUp(std::int64_t deviceFinger, Vector2 position, bool cancelled) {
    Touch* t = FindTouch(deviceFinger);
    if (!t) return;
    t->deltaPosition += position - t->position;
    t->position = position;
    t->phase = cancelled ? TouchPhase::Cancelled : TouchPhase::Ended;
    pointerEvents_.push_back({cancelled ? PointerEventType::Cancel : PointerEventType::Up, t->fingerId, position});
}

void Input::FeedMouseMove(Vector2 position) {
    if (position == mousePosition_) return;
    mousePosition_ = position;
    pointerEvents_.push_back({PointerEventType::Move, MOUSE_POINTER_ID, position});
}

void Input::FeedMouseButton(int button, bool down, Vector2 position) {
    if (button < 0 || button > 2) return;
    // The move comes first, so routed events show the pointer arriving before it is pressed or
    // released there.
    if (position != mousePosition_) FeedMouseMove(position);
    // A repeated report of the same state makes no edge and no event. A press and release within
    // one frame leave both edges set.
    if (mouseButtons_[button] == down) return;
    mouseButtons_[button] = down;
    (down ? mouseDown_ : mouseUp_)[button] = true;
    if (button == 0) {
        pointerEvents_.push_back({down ? PointerEventType::Down : PointerEventType::Up, MOUSE_POINTER_ID, position});
    }
}

void Input::FeedMouseWheel(Vector2 notches) {
    if (notches == Vector2{}) return;
    mouseScroll_ += notches;
    pointerEvents_.push_back({PointerEventType::Scroll, MOUSE_POINTER_ID, mousePosition_, notches});
}

void Input::FeedKey(Key key, bool down, bool ctrl) {
    int k = static_cast<int>(key);
    if (k < 0 || k >= static_cast<int>(Key::COUNT)) return;
    // A key repeat finds keys_ already true and makes no new edge, though it still queues a text
    // event below.
    if (down && !keys_[k]) keysDown_[k] = true;
    keys_[k] = down;
    if (down) textEvents_.push_back({TextEventType::Key, {}, key, ctrl});  // key repeats included
}

void Input::FeedText(const std::string& utf8) { textEvents_.push_back({TextEventType::Text, utf8}); }
void Input::FeedComposition(const std::string& utf8) { textEvents_.push_back({TextEventType::Composition, utf8}); }

void Input::FeedController(bool present, Vector2 stick, float trigger, bool southButton) {
    controllerPresent_ = present;
    controllerStick_ = present ? stick : Vector2{};
    controllerTrigger_ = present ? trigger : 0.0f;
    controllerSouth_ = present && southButton;
}

void Input::CancelAll() {
    for (Touch& t : touches_) {
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled) continue;
        t.phase = TouchPhase::Cancelled;
        pointerEvents_.push_back({PointerEventType::Cancel, t.fingerId, t.position});
    }
    // This has to be queued before the loop below clears the left button, the one button that
    // produces Down and Up pointer events.
    if (mouseButtons_[0]) pointerEvents_.push_back({PointerEventType::Cancel, MOUSE_POINTER_ID, mousePosition_});
    for (int i = 0; i < 3; ++i) {
        if (mouseButtons_[i]) mouseUp_[i] = true;
        mouseButtons_[i] = false;
    }
    std::fill(std::begin(keys_), std::end(keys_), false);
}

bool Input::GetMouseButton(int b) const { return b >= 0 && b < 3 && mouseButtons_[b]; }
bool Input::GetMouseButtonDown(int b) const { return b >= 0 && b < 3 && mouseDown_[b]; }
bool Input::GetMouseButtonUp(int b) const { return b >= 0 && b < 3 && mouseUp_[b]; }

}  // namespace zq
