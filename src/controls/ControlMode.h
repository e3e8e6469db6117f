#pragma once
// The common part of the steering modes: the mode's full-screen UI root (active only while the
// mode is), its next-mode button and heading arrow, the touch routing (finger 0 steers, finger
// 1 accelerates, others are ignored) and the arrow's colour rule.
#include <string>

#include "controls/ControlContext.h"
#include "controls/GameControls.h"
#include "runtime/Input.h"
#include "runtime/Vector2.h"

namespace zq {

class Button;
class Image;
class Node;

class ControlMode : public GameControls::ControlModeBridge, public GameControls::ControlDataProvider {
public:
    // Arrow colours while coasting and while accelerating.
    static constexpr float ARROW_IDLE[3] = {0.9960784f, 0.9294118f, 0.0941176f};
    static constexpr float ARROW_HASTE[3] = {0.5333334f, 0.7686275f, 0.2549021f};

    ~ControlMode() override;

    // The per-frame step; does nothing while the mode is not active.
    void Update();
    bool IsActive() const;
    // The keyboard or a controller steers: the heading becomes `angle` and the visuals show it.
    virtual void SteerExternally(float angle) = 0;
    // While another source (keyboard, controller, autopilot) holds the heading, the mouse
    // leaves it alone and the arrow takes `haste` for its colour (the mode's own Haste() stays
    // the player's input).
    void HoldHeading(bool held, bool haste);
    bool HeadingHeld() const { return headingHeld_; }

    Node& Root() { return *root_; }
    Button& NextModeButton() { return *nextModeButton_; }
    Image& PointerImage() { return *pointerImage_; }

    WormStep GetControlData() const override { return {dirCourseAngle_, haste_}; }
    float DirCourseAngle() const { return dirCourseAngle_; }
    Vector2 DirCourseScreenSpace() const { return dirCourseScreenSpace_; }
    bool Haste() const { return haste_; }
    bool DirTouched() const { return dirTouched_; }
    bool AccTouched() const { return accTouched_; }
    float DirTouchedFuzzy() const { return dirTouchedFuzzy_; }
    float AccTouchedFuzzy() const { return accTouchedFuzzy_; }

protected:
    ControlMode(ControlContext context, Node& uiParent, const std::string& name);

    virtual void Step(float dt) = 0;
    virtual void OnDirTouch(const Input::Touch& touch) = 0;
    virtual void OnAccTouch(const Input::Touch& touch) = 0;

    // Finger 0 and finger 1 of the first two touches go to their handlers.
    void RouteTouches();
    // accTouched_, else the left mouse button (with a mouse) or the space key.
    bool HasteInput() const;
    void EaseFuzzy(float dt);
    // Colour and alpha of the arrow for a deflection of length `d` (0..1).
    void ColorArrow(float d);
    // Millimetres per pixel of the screen.
    float MmPerPixel() const;
    float ScreenWidth() const;
    float ScreenHeight() const;
    // A screen point (pixels) in the root's local units (origin at the root's centre).
    Vector2 ScreenToRoot(Vector2 p) const;
    void ResetTouchState(WormStep last);

    ControlContext context_;
    Node* root_ = nullptr;
    Button* nextModeButton_ = nullptr;
    Image* pointerImage_ = nullptr;

    bool haste_ = false;
    bool accTouched_ = false;
    float accTouchedFuzzy_ = 0.0f;
    bool dirTouched_ = false;
    float dirTouchedFuzzy_ = 0.0f;
    Vector2 dirCourseScreenSpace_;
    float dirCourseAngle_ = 0.0f;
    bool headingHeld_ = false;
    bool heldHaste_ = false;
};

}  // namespace zq
