#pragma once
// Input: the per-frame model of touches, mouse and keys that game code reads, plus the ordered
// pointer and text events of the frame that the UI routes. It knows nothing of SDL: the event
// pump (runtime/ui/SdlEventPump) or a test feeds it through the Feed* methods.
//
// Positions are pixels with the origin at the bottom-left corner, y up.
// Touches get finger index 0 for the first finger down, 1 for the second, and so on (the lowest
// free index). A touch reported ended or cancelled is dropped at the next BeginFrame; one that
// saw no event during a frame is reported stationary.
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/Vector2.h"

namespace zq {

class Input {
public:
    enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

    struct Touch {
        int fingerId = 0;
        TouchPhase phase = TouchPhase::Began;
        Vector2 position;
        Vector2 deltaPosition;   // movement since the previous frame
        std::int64_t deviceFinger = 0;  // the platform's finger id, stable while down
    };

    enum class Key {
        Space,
        Backspace,
        Delete,
        Left,
        Right,
        Home,
        End,
        Return,
        Escape,
        Tab,
        Up,
        Down,
        PageUp,
        PageDown,
        A,
        D,
        W,
        Shift,
        F11,
        COUNT
    };

    // One pointer event of the frame, in arrival order. Mouse pointers use id MOUSE_POINTER_ID.
    enum class PointerEventType { Down, Move, Up, Cancel, Scroll };
    static constexpr int MOUSE_POINTER_ID = -1;
    struct PointerEvent {
        PointerEventType type;
        int pointerId;
        Vector2 position;
        Vector2 scroll{};  // Scroll: wheel notches, y > 0 away from the user
    };

    // Text-entry events of the frame, in arrival order.
    enum class TextEventType { Text, Composition, Key };
    struct TextEvent {
        TextEventType type;
        std::string text;  // Text: committed UTF-8; Composition: the IME's current preedit
        Key key = Key::COUNT;
        bool ctrl = false;
    };

    // Starts a frame: drops ended touches, marks the rest stationary, clears per-frame edges.
    void BeginFrame();

    void FeedTouchDown(std::int64_t deviceFinger, Vector2 position);
    void FeedTouchMove(std::int64_t deviceFinger, Vector2 position);
    void FeedTouchUp(std::int64_t deviceFinger, Vector2 position, bool cancelled = false);
    void FeedMouseMove(Vector2 position);
    void FeedMouseButton(int button, bool down, Vector2 position);  // 0 left, 1 right, 2 middle
    void FeedMouseWheel(Vector2 notches);
    void FeedKey(Key key, bool down, bool ctrl = false);
    void FeedText(const std::string& utf8);
    void FeedComposition(const std::string& utf8);
    // The first game controller this frame: left stick (-1..1, y up), right trigger (0..1) and
    // south button; `present` false when none is attached.
    void FeedController(bool present, Vector2 stick, float trigger, bool southButton);
    // Cancels every touch and releases every button and key (window focus lost).
    void CancelAll();

    // Touches, in finger-index order.
    int TouchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& GetTouch(int i) const { return touches_[static_cast<std::size_t>(i)]; }
    const std::vector<Touch>& Touches() const { return touches_; }
    bool touchSupported = false;
    bool mousePresent = true;

    Vector2 MousePosition() const { return mousePosition_; }
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    // Wheel notches this frame.
    Vector2 MouseScrollDelta() const { return mouseScroll_; }
    bool GetKey(Key key) const { return keys_[static_cast<int>(key)]; }
    bool GetKeyDown(Key key) const { return keysDown_[static_cast<int>(key)]; }

    bool ControllerPresent() const { return controllerPresent_; }
    Vector2 ControllerStick() const { return controllerStick_; }
    float ControllerTrigger() const { return controllerTrigger_; }
    bool ControllerSouthButton() const { return controllerSouth_; }

    const std::vector<PointerEvent>& PointerEvents() const { return pointerEvents_; }
    const std::vector<TextEvent>& TextEvents() const { return textEvents_; }

    // Set by the UI while a text field has focus; the pump turns the platform's text entry
    // (and IME) on and off accordingly and places the candidate window at textInputRect.
    bool textInputWanted = false;
    float textInputRect[4] = {0, 0, 0, 0};  // x, y, width, height in pixels, origin top-left

private:
    Touch* FindTouch(std::int64_t deviceFinger);
    int LowestFreeFingerId() const;

    std::vector<Touch> touches_;
    Vector2 mousePosition_;
    Vector2 mouseScroll_;
    bool mouseButtons_[3] = {false, false, false};
    bool mouseDown_[3] = {false, false, false};
    bool mouseUp_[3] = {false, false, false};
    bool keys_[static_cast<int>(Key::COUNT)] = {};
    bool keysDown_[static_cast<int>(Key::COUNT)] = {};
    bool controllerPresent_ = false;
    Vector2 controllerStick_;
    float controllerTrigger_ = 0.0f;
    bool controllerSouth_ = false;
    std::vector<PointerEvent> pointerEvents_;
    std::vector<TextEvent> textEvents_;
};

}  // namespace zq
