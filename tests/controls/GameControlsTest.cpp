/*
 * Drives the steering controls frame by frame with scripted touches, mouse, keys and controller
 * input, on a 1000 by 600 screen and a clock that moves only when told to. A test stores or picks
 * a mode, feeds events through Frame(), and then reads the direction and haste that
 * GetControlData() would hand on. All the tests share one fixture, which builds GameControls on
 * first use so that preferences and input flags can be set beforehand. Directions are in radians,
 * growing from +x towards +y, and joystick distances are checked in millimetres converted to
 * pixels.
 */
#include "controls/GameControls.h"

#include <gtest/gtest.h>

#include <cmath>

#include "controls/AbstractJoystickControl.h"
#include "controls/ControlMode.h"
#include "runtime/FileSecretStore.h"
#include "runtime/PreferenceStore.h"
#include "runtime/VirtualFrameClock.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Canvas.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Node.h"
#include "shell/ZQPrefsStorage.h"
#include "tests/support/TempPrefs.h"

namespace zq {
namespace {

constexpr float PI = 3.14159265f;
// 127 dpi: exactly 0.2 mm per pixel.
constexpr float DPI = 127.0f;
// An inch is 25.4 mm, and 25.4 / 127 = 0.2 mm per pixel, so a millimetre is 5 pixels. This holds
// only while screen_ keeps DPI; a test that changes the density must not use MM afterwards.
constexpr float MM = 5.0f;  // pixels per millimetre

class ControlsFixture : public ::testing::Test {
protected:
    // Touch is the default device. Tests for mouse, keys or controller flip both flags before
    // their first call of Controls().
    ControlsFixture() {
        screen_.SetSize(1000, 600);
        screen_.SetDpi(DPI);
        canvas_.Layout(1000, 600);
        input_.touchSupported = true;
        input_.mousePresent = false;
    }

    // Builds the controls at the first call, so a test can still change the stored mode or the
    // device flags before they exist. The callback reads lastSent_ at the time it is called, which
    // is where a new set of controls takes its starting heading from.
    GameControls& Controls() {
        if (!controls_) {
            controls_ = std::make_unique<GameControls>(ControlContext{&input_, &screen_, &clock_}, canvas_.Root(),
                                                       [this] { return lastSent_; });
        }
        return *controls_;
    }
    // One frame: the input of the frame is fed by `feed`, then the controls step.
    template <class F>
    void Frame(F feed) {
        // The order counts: events belong between BeginFrame and Update to be seen as this
        // frame's, and the clock ticks before Update so that the step covers 0.01 s. A hundred
        // calls therefore make one second.
        input_.BeginFrame();
        feed();
        clock_.Tick();
        Controls().Update();
    }
    // A frame without new events; fingers already down stay down, so time passes for a held touch.
    void Frame() {
        Frame([] {});
    }

    test::TempPrefs prefs_;
    Input input_;
    Screen screen_;
    VirtualFrameClock clock_{0.01};
    Canvas canvas_{{1000, 600}, 0.5f};
    // A heading of 1 radian differs from the 0 of a default value, so a test can tell that the
    // heading was really taken over from here.
    WormStep lastSent_{1.0f, false};
    // Declared last and so destroyed first: it was given pointers to the input, the screen, the
    // clock and the canvas root above.
    std::unique_ptr<GameControls> controls_;
};

TEST_F(ControlsFixture, StoredModeIsResolvedAndUnknownNamesFallBack) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "DirectionAndAccelerationControl"},
        {"SomethingElse", "DirectionAndAccelerationControl"},
        {"FixedLeftHandedJoystickControl", "FixedLeftHandedJoystickControl"},
        {"MovableLeftHandedJoystickControl", "MovableLeftHandedJoystickControl"},
    };
    for (auto [stored, expected] : cases) {
        ZQPrefsStorage::CONTROL_MODE.Set(stored);
        // The preference is written first and the old controls dropped next, so the following
        // Controls() builds a new set that picks up the stored name. Without the reset the mode of
        // the previous case would still be current.
        controls_.reset();
        EXPECT_EQ(Controls().CurrentControlMode()->Identifier(), expected) << stored;
        EXPECT_EQ(ZQPrefsStorage::CONTROL_MODE.Get(), expected) << "stored back";
        EXPECT_TRUE(Controls().CurrentControlMode()->IsActive());
        EXPECT_FLOAT_EQ(Controls().GetControlData().direction, 1.0f) << "heading continues from the last sent step";
    }
}

TEST_F(ControlsFixture, NextModeButtonsCycleAndStoreTheMode) {
    Controls().SetDirAndAccControl();
    // The current mode is fetched anew for each press, because a press switches modes and the next
    // one has its own button. The cycle runs direction, movable joystick, fixed joystick and back
    // to direction.
    Controls().CurrentControlMode()->NextModeButton().Press();
    EXPECT_EQ(ZQPrefsStorage::CONTROL_MODE.Get(), "MovableLeftHandedJoystickControl");
    Controls().CurrentControlMode()->NextModeButton().Press();
    EXPECT_EQ(ZQPrefsStorage::CONTROL_MODE.Get(), "FixedLeftHandedJoystickControl");
    Controls().CurrentControlMode()->NextModeButton().Press();
    EXPECT_EQ(ZQPrefsStorage::CONTROL_MODE.Get(), "DirectionAndAccelerationControl");
    // Switching must also deactivate the mode it leaves: after a full cycle exactly one of the
    // three is active.
    int active = 0;
    for (ControlMode* m : {&Controls().DirectionAndAcceleration(), &Controls().MovableJoystick(), &Controls().FixedJoystick()})
        active += m->IsActive() ? 1 : 0;
    EXPECT_EQ(active, 1);
}

TEST_F(ControlsFixture, DirectionModeSteersFromTheCentreAndSecondFingerAccelerates) {
    Controls().SetDirAndAccControl();
    Frame([&] { input_.FeedTouchDown(11, {500, 300}); });
    EXPECT_TRUE(Controls().CurrentControlMode()->DirTouched());
    EXPECT_FLOAT_EQ(Controls().GetControlData().direction, 1.0f) << "a finger going down does not turn yet";
    // The pivot is the screen centre (500, 300), so the offset is (0, 100) and the heading
    // atan2(100, 0) = PI / 2.
    Frame([&] { input_.FeedTouchMove(11, {500, 400}); });
    EXPECT_NEAR(Controls().GetControlData().direction, PI / 2, 1e-5);
    EXPECT_FALSE(Controls().GetControlData().haste);
    Frame([&] { input_.FeedTouchDown(12, {900, 50}); });
    EXPECT_TRUE(Controls().GetControlData().haste);
    Frame([&] { input_.FeedTouchDown(13, {0, 0}); });  // a third finger: ignored
    // Were this finger steering, its offset of (-400, 0) from the centre would turn the heading to
    // PI.
    Frame([&] { input_.FeedTouchMove(13, {100, 300}); });
    EXPECT_NEAR(Controls().GetControlData().direction, PI / 2, 1e-5);
    // Lifting the steering finger keeps the heading and the acceleration.
    Frame([&] { input_.FeedTouchUp(11, {500, 400}); });
    // One more idle frame shows that the heading and haste persist, not just survive the frame of
    // the release.
    Frame();
    EXPECT_NEAR(Controls().GetControlData().direction, PI / 2, 1e-5);
    EXPECT_TRUE(Controls().GetControlData().haste);
}

TEST_F(ControlsFixture, MovableBaseCreepsThenFollows) {
    Controls().SetMovableLeftHandedJoystickControl();
    auto& joy = static_cast<AbstractJoystickControl&>(*Controls().CurrentControlMode());
    Frame([&] { input_.FeedTouchDown(1, {300, 300}); });
    // Each case covers one band of the base's speed: still within 6 mm, 0.5 mm per second from 6
    // to 12 mm, 80 mm per second beyond. In the last case 30 mm shrinks to 12 in 18 / 80 = 0.225
    // s, and the remaining 0.775 s creep 0.3875 mm, leaving about 11.61 mm.
    const struct {
        float fingerMm;  // finger distance from the base, to the right
        float seconds;
        float expectedGapMm;  // finger distance afterwards
    } cases[] = {
        {5.0f, 1.0f, 5.0f},    // inside 6 mm: nothing moves
        {8.0f, 1.0f, 7.5f},    // 0.5 mm per second
        {6.2f, 1.0f, 6.0f},    // creeps no closer than 6 mm
        {30.0f, 0.1f, 22.0f},  // 80 mm per second
        {30.0f, 0.2f, 14.0f},  // ...until 12 mm, then it creeps again:
        {30.0f, 1.0f, 12.0f - 0.775f * 0.5f},
    };
    for (const auto& c : cases) {
        // The same finger stays down through all the cases and the base keeps its place between
        // them, so the distance is laid out from where the base is now.
        const Vector2 start = joy.DirCenterScreenSpace();
        const Vector2 finger{start.x + c.fingerMm * MM, start.y};
        Frame([&] { input_.FeedTouchMove(1, finger); });
        // Starts at 1 because the frame with the move already counts: 0.1 s is that frame and nine
        // idle ones. Rounding keeps a quotient slightly below a whole number from losing a frame.
        for (int i = 1; i < static_cast<int>(std::lround(c.seconds / 0.01f)); ++i) Frame();
        EXPECT_NEAR((finger.x - joy.DirCenterScreenSpace().x) / MM, c.expectedGapMm, 0.01f) << c.fingerMm;
        // The finger is level with the base, so following it must not shift the base vertically.
        EXPECT_FLOAT_EQ(joy.DirCenterScreenSpace().y, start.y);
    }
}

TEST_F(ControlsFixture, FixedBaseStaysAndANewTouchRecentres) {
    Controls().SetFixedLeftHandedJoystickControl();
    auto& joy = static_cast<AbstractJoystickControl&>(*Controls().CurrentControlMode());
    EXPECT_FLOAT_EQ(joy.DirCenterScreenSpace().x, 200.0f);
    EXPECT_FLOAT_EQ(joy.DirCenterScreenSpace().y, 180.0f);
    EXPECT_FLOAT_EQ(joy.AccCenterScreenSpace().x, 800.0f);
    Frame([&] { input_.FeedTouchDown(1, {300, 300}); });
    // The base lands at about (294.6, 291.6). The line from it to the finger then has the old
    // heading, so putting a finger down does not turn the worm.
    const Vector2 base = joy.DirCenterScreenSpace();
    // 10 pixels behind the finger along the last heading (1 radian).
    EXPECT_NEAR(base.x, 300 - 10 * std::cos(1.0f), 1e-3);
    EXPECT_NEAR(base.y, 300 - 10 * std::sin(1.0f), 1e-3);
    EXPECT_FLOAT_EQ(joy.GetControlData().direction, 1.0f);
    // A second with the finger some 60 mm away, where the movable base would have raced after it;
    // this one must not shift at all.
    for (int i = 0; i < 100; ++i) Frame([&] { input_.FeedTouchMove(1, {600, 300}); });
    EXPECT_EQ(joy.DirCenterScreenSpace().x, base.x);
    EXPECT_NEAR(joy.GetControlData().direction, std::atan2(300 - base.y, 600 - base.x), 1e-5);
    const float heading = joy.GetControlData().direction;
    Frame([&] { input_.FeedTouchUp(1, {600, 300}); });
    Frame([&] { input_.FeedTouchDown(2, {100, 100}); });
    // The heading is now about 0.028 radians, so the base goes to x of about 90.0, well clear of
    // the 50 pixel edge margin that would otherwise alter the result.
    EXPECT_NEAR(joy.DirCenterScreenSpace().x, 100 - 10 * std::cos(heading), 1e-3);
    EXPECT_FLOAT_EQ(joy.GetControlData().direction, heading);
}

TEST_F(ControlsFixture, JoystickCentresKeepTenMillimetresFromTheEdges) {
    Controls().SetFixedLeftHandedJoystickControl();
    auto& joy = static_cast<AbstractJoystickControl&>(*Controls().CurrentControlMode());
    Frame([&] { input_.FeedTouchDown(1, {2, 3}); });
    // The first finger sets the steering centre and the second the acceleration centre, each in an
    // opposite corner, so all four edges are covered: 10 mm is 50 pixels, giving (50, 50) and
    // (950, 550).
    Frame([&] { input_.FeedTouchDown(2, {999, 599}); });
    EXPECT_FLOAT_EQ(joy.DirCenterScreenSpace().x, 10 * MM);
    EXPECT_FLOAT_EQ(joy.DirCenterScreenSpace().y, 10 * MM);
    EXPECT_FLOAT_EQ(joy.AccCenterScreenSpace().x, 1000 - 10 * MM);
    EXPECT_FLOAT_EQ(joy.AccCenterScreenSpace().y, 600 - 10 * MM);
    EXPECT_TRUE(joy.GetControlData().haste);
    // The joystick measures 20 mm on screen.
    Vector2 corners[4];
    joy.DirControl().Rect().GetWorldCorners(corners);
    EXPECT_NEAR((corners[2].x - corners[0].x) / MM, 20.0f, 0.05f);
}

TEST_F(ControlsFixture, UnbelievableDensityFallsBackTo150Dpi) {
    for (float dpi : {0.0f, 24.0f, 1001.0f}) {
        screen_.SetDpi(dpi);
        // 25.4 / 150 = 0.1693333 mm per pixel. A density of 0 taken as it is would make the
        // division by it meaningless.
        EXPECT_FLOAT_EQ(screen_.MillimetresPerPixel(), 0.16933332f) << dpi;
    }
}

TEST_F(ControlsFixture, KeyboardAndControllerSteerUntilThePointerMoves) {
    input_.touchSupported = false;
    input_.mousePresent = true;
    Controls().SetDirAndAccControl();
    Frame([&] { input_.FeedMouseMove({600, 300}); });
    EXPECT_NEAR(Controls().GetControlData().direction, 0.0f, 1e-5);
    // Holding left turns counter-clockwise at the key turn rate.
    for (int i = 0; i < 10; ++i) Frame([&] { input_.FeedKey(Input::Key::A, true); });
    EXPECT_TRUE(Controls().ExternalSteering());
    // Ten frames of 0.01 s turn for 0.1 s, starting from the heading 0 the mouse gave.
    EXPECT_NEAR(Controls().GetControlData().direction, GameControls::KEY_TURN_RATE * 0.1f, 1e-4);
    Frame([&] {
        input_.FeedKey(Input::Key::A, false);
        input_.FeedKey(Input::Key::Shift, true);
    });
    EXPECT_TRUE(Controls().GetControlData().haste);
    Frame([&] { input_.FeedKey(Input::Key::Shift, false); });
    EXPECT_FALSE(Controls().GetControlData().haste);
    // The stick steers beyond its dead zone; the trigger or the south button accelerates.
    const struct {
        Vector2 stick;
        float trigger;
        bool south;
        float direction;  // NAN: unchanged
        bool haste;
    } cases[] = {
        {{0.0f, 0.2f}, 0.0f, false, NAN, false},
        {{0.0f, 0.9f}, 0.0f, false, PI / 2, false},
        {{-0.8f, 0.0f}, 0.5f, false, PI, true},
        {{0.1f, 0.1f}, 0.2f, true, NAN, true},
    };
    for (const auto& c : cases) {
        // Read before the frame is fed: a stick inside its dead zone must leave the heading of the
        // preceding case, such as PI for the last one.
        const float before = Controls().GetControlData().direction;
        Frame([&] { input_.FeedController(true, c.stick, c.trigger, c.south); });
        // NAN compares unequal even to itself, so the marker needs isnan.
        const float expected = std::isnan(c.direction) ? before : c.direction;
        EXPECT_NEAR(Controls().GetControlData().direction, expected, 1e-5);
        EXPECT_EQ(Controls().GetControlData().haste, c.haste);
    }
    Frame([&] { input_.FeedMouseMove({500, 100}); });
    EXPECT_FALSE(Controls().ExternalSteering());
    EXPECT_NEAR(Controls().GetControlData().direction, -PI / 2, 1e-5);
}

// A round starts with the worm's own heading: a resting pointer (where the play button was)
// does not steer it; the first move of the pointer, a key or the stick does.
TEST_F(ControlsFixture, TheWormKeepsItsHeadingUntilTheFirstInputOfTheRound) {
    input_.touchSupported = false;
    input_.mousePresent = true;
    Controls().SetDirAndAccControl();
    // 2 radians differs from both the pointer's heading of 0 and the last sent 1, so the source of
    // the result is unmistakable.
    Controls().SetWormHeading([] { return std::optional<float>(2.0f); });
    Frame([&] { input_.FeedMouseMove({600, 300}); });  // before the round: the pointer over the menu
    Controls().WillAppear();
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_TRUE(Controls().HoldsWormHeading());
    EXPECT_NEAR(Controls().GetControlData().direction, 2.0f, 1e-5);
    Frame([&] { input_.FeedMouseMove({500, 100}); });
    EXPECT_FALSE(Controls().HoldsWormHeading());
    EXPECT_NEAR(Controls().GetControlData().direction, -PI / 2, 1e-5);

    // A key as the first input turns from the worm's heading, not from the pointer's.
    Controls().WillAppear();
    Frame();
    for (int i = 0; i < 10; ++i) Frame([&] { input_.FeedKey(Input::Key::A, true); });
    EXPECT_FALSE(Controls().HoldsWormHeading());
    // The key turns on from 2 radians; starting at the pointer's -PI / 2 would end more than 3
    // radians off.
    EXPECT_NEAR(Controls().GetControlData().direction, 2.0f + GameControls::KEY_TURN_RATE * 0.1f, 1e-4);
}

// The autopilot's step is what the engine gets and what the arrow shows, in every mode, even
// with a mouse resting elsewhere; handing back gives the heading to the mouse again.
TEST_F(ControlsFixture, AnAutopilotStepDrivesTheArrowUntilHandedBack) {
    input_.touchSupported = false;
    input_.mousePresent = true;
    for (int mode = 0; mode < 3; ++mode) {
        if (mode == 0) Controls().SetDirAndAccControl();
        if (mode == 1) Controls().SetMovableLeftHandedJoystickControl();
        if (mode == 2) Controls().SetFixedLeftHandedJoystickControl();
        // Taken after the switch, as each mode is its own object; no further switch happens within
        // this pass.
        ControlMode& current = *Controls().CurrentControlMode();
        Controls().WillAppear();
        Frame([&] { input_.FeedMouseMove({990, 300}); });
        // Called once and followed by two frames: the step stays in force until it is replaced or
        // handed back.
        Controls().SteerBy(WormStep{PI / 2, true});
        Frame();
        Frame();
        EXPECT_NEAR(Controls().GetControlData().direction, PI / 2, 1e-5) << mode;
        EXPECT_TRUE(Controls().GetControlData().haste) << mode;
        EXPECT_NEAR(current.DirCourseAngle(), PI / 2, 1e-5) << mode;
        EXPECT_NEAR(current.PointerImage().node().localRotation, PI / 2, 1e-5) << mode;
        EXPECT_GT(current.AccTouchedFuzzy(), 0.0f) << "the arrow turns to the haste colour, mode " << mode;
        Controls().SteerBy(std::nullopt);
        Frame();
        Frame();
        EXPECT_FALSE(Controls().GetControlData().haste) << mode;
        // Only a clear departure is checked, because the mouse's angle depends on the centre each
        // mode measures from. In direction mode it is 0, a difference of about 1.57.
        EXPECT_GT(std::abs(current.PointerImage().node().localRotation - PI / 2), 0.5f) << "the mouse again, mode " << mode;
        EXPECT_NEAR(Controls().GetControlData().direction, current.DirCourseAngle(), 1e-5) << mode;
    }
}

}  // namespace
}  // namespace zq
