// The view stack: front rotation on SetScene and Back, stationary views skipped, toasters only
// over interruptable views, and the popup frame's shared please-wait badge.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/FrameLoop.h"
#include "runtime/VirtualFrameClock.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Node.h"
#include "shell/BasePopupView.h"
#include "shell/PopupContainerView.h"
#include "shell/ScenesManager.h"
#include "shell/Scheduler.h"
#include "shell/Tweener.h"

namespace zq {
namespace {

// One list serves all views of a stack, so the order of calls between different views can be
// checked too.
struct Recorder {
    std::vector<std::string> calls;
};

// Writes down each lifecycle call as "name.method". The recorder is held by reference and must
// outlive the view.
class RecordingView : public BaseView {
public:
    RecordingView(std::string name, ViewType type, Recorder& r) : BaseView(std::move(name), type), r_(r) {}
    void Init() override { r_.calls.push_back(Name() + ".Init"); }
    void WillAppear() override { r_.calls.push_back(Name() + ".WillAppear"); }
    void WillDisappear() override { r_.calls.push_back(Name() + ".WillDisappear"); }

private:
    Recorder& r_;
};

// A manager with five views in a known starting order, "GameView" in front. The manager works with
// plain pointers, while the views vector owns the objects; views is declared before manager and so
// is destroyed after it. The callbacks capture this, so a Stack must stay where it was built.
struct Stack {
    Stack() {
        const std::pair<const char*, ViewType> table[] = {
            {"GameView", ViewType::STATIONARY},       {"MainMenuView", ViewType::INTERRUPTABLE},
            {"SettingsView", ViewType::INTERRUPTABLE}, {"ToasterContainerView", ViewType::STATIONARY},
            {"LoadingView", ViewType::STATIONARY},
        };
        std::vector<BaseView*> list;
        for (auto& [name, type] : table) {
            views.push_back(std::make_unique<RecordingView>(name, type, rec));
            list.push_back(views.back().get());
        }
        // The toaster view and both callbacks are in place before Init, so nothing the manager
        // does runs without them.
        manager.toasterContainerView = View("ToasterContainerView");
        manager.toasterWantsToShow = [this] { return toasterWaiting; };
        manager.onViewChanged = [this](BaseView& v) { shown.push_back(v.Name()); };
        manager.Init(list);
    }
    // Gives null for an unknown name, so a typing error in a test would hand null to the manager.
    BaseView* View(const std::string& name) {
        for (auto& v : views)
            if (v->Name() == name) return v.get();
        return nullptr;
    }
    std::vector<std::string> Order() const {
        std::vector<std::string> out;
        for (BaseView* v : manager.ViewList()) out.push_back(v->Name());
        return out;
    }
    Recorder rec;
    std::vector<std::unique_ptr<RecordingView>> views;
    ScenesManager manager;
    bool toasterWaiting = false;
    std::vector<std::string> shown;
};

TEST(ScenesManager, InitInitialisesEveryViewThenHidesThemAllOnce) {
    Stack s;
    // Five Init calls come first, then five WillDisappear calls, so index 5 is the first hide.
    EXPECT_EQ(s.rec.calls.size(), 10u);
    EXPECT_EQ(s.rec.calls.front(), "GameView.Init");
    EXPECT_EQ(s.rec.calls[5], "GameView.WillDisappear");
    s.rec.calls.clear();
    // The empty list must not replace the five views either.
    s.manager.Init({});  // a second Init is ignored
    EXPECT_TRUE(s.rec.calls.empty());
    EXPECT_EQ(s.manager.ViewList().size(), 5u);
}

TEST(ScenesManager, StartUpShowsTheLoadingViewWithoutAToaster) {
    Stack s;
    s.rec.calls.clear();
    // A toaster is waiting, yet it must not appear, because "LoadingView" is stationary and only
    // interruptable views may be covered.
    s.toasterWaiting = true;
    s.manager.SetScene(s.View("LoadingView"));
    // The old front view is hidden before the new one is shown. The chosen view moves to the front
    // and the others keep their order behind it.
    EXPECT_EQ(s.rec.calls, (std::vector<std::string>{"GameView.WillDisappear", "LoadingView.WillAppear"}));
    EXPECT_EQ(s.Order(), (std::vector<std::string>{"LoadingView", "GameView", "MainMenuView", "SettingsView",
                                                   "ToasterContainerView"}));
    EXPECT_EQ(s.manager.GetCurrentView()->Name(), "LoadingView");
}

// Back moves the front view to the end, and goes on doing so until an interruptable view is in
// front. In the second case the order [Settings, Game, Main, Toaster, Loading] becomes [Main,
// Toaster, Loading, Settings, Game]. Only the view that ends up in front is told to appear.
TEST(ScenesManager, BackRotatesPastStationaryViewsToTheLastInterruptableOne) {
    struct Case {
        std::vector<const char*> show;  // shown in this order, the last one in front
        std::vector<std::string> hiddenByBack;
    };
    const Case cases[] = {
        // [Settings, Main, Loading, Game, ...]: Settings goes last, Main shows.
        {{"GameView", "LoadingView", "MainMenuView", "SettingsView"}, {"SettingsView.WillDisappear"}},
        // [Settings, Game, Main, ...]: Game is passed over and told to disappear too.
        {{"MainMenuView", "GameView", "SettingsView"}, {"SettingsView.WillDisappear", "GameView.WillDisappear"}},
    };
    for (const Case& c : cases) {
        Stack s;
        // Each call puts its view in front, so the list ends up in reverse order of showing.
        for (const char* name : c.show) s.manager.SetScene(s.View(name));
        s.rec.calls.clear();
        s.manager.Back();
        std::vector<std::string> want = c.hiddenByBack;
        want.push_back("MainMenuView.WillAppear");
        EXPECT_EQ(s.rec.calls, want);
        EXPECT_EQ(s.manager.GetCurrentView()->Name(), "MainMenuView");
        // The view hidden last must stand at the very end; its name is the recorded text up to the
        // dot.
        EXPECT_EQ(s.Order().back(), c.hiddenByBack.back().substr(0, c.hiddenByBack.back().find('.')));
    }
}

TEST(ScenesManager, AWaitingToasterInterruptsTheMainMenuAndBackReturnsToIt) {
    Stack s;
    s.manager.SetScene(s.View("LoadingView"));
    s.toasterWaiting = true;
    s.rec.calls.clear();
    s.manager.SetScene(s.View("MainMenuView"));
    // The menu really appears first and is then hidden again for the toaster. That leaves it
    // directly behind the toaster, where Back finds it.
    EXPECT_EQ(s.rec.calls, (std::vector<std::string>{"LoadingView.WillDisappear", "MainMenuView.WillAppear",
                                                     "MainMenuView.WillDisappear", "ToasterContainerView.WillAppear"}));
    // Cleared before Back, so no toaster is waiting when the menu returns to the front.
    s.toasterWaiting = false;
    s.manager.Back();
    EXPECT_EQ(s.manager.GetCurrentView()->Name(), "MainMenuView");
    EXPECT_EQ(s.shown.back(), "MainMenuView");
}

// A manager that was never given views or callbacks must still answer: no current view, a Back
// without effect and no toaster.
TEST(ScenesManager, UnknownViewsAndAnEmptyStackAreIgnored) {
    ScenesManager empty;
    EXPECT_EQ(empty.GetCurrentView(), nullptr);
    empty.Back();
    EXPECT_FALSE(empty.ShouldShowToaster());
    Stack s;
    Recorder other;
    // This view was not in the list given to Init. SetScene must leave both sides alone, so
    // neither recorder may get a call, not even a hide of the current front view.
    RecordingView stranger("Stranger", ViewType::INTERRUPTABLE, other);
    s.rec.calls.clear();
    s.manager.SetScene(&stranger);
    EXPECT_TRUE(s.rec.calls.empty());
    EXPECT_TRUE(other.calls.empty());
}

class TestPopup final : public BasePopupView {
public:
    TestPopup() : BasePopupView("TestPopup", ViewType::INTERRUPTABLE) {}
    void Init() override {}
};

// With frames of 0.02 s, ten frames are 0.2 s, well short of the 5 s limit given to each capture,
// so the badge hides here because of Release and not because of a timer. The 300 frames at the end
// are 6 s and carry the test past both limits.
TEST(BasePopupView, TheBadgeHidesWhenTheLastCaptureIsReleased) {
    VirtualFrameClock clock(0.02);
    FrameLoop loop(clock);
    Scheduler scheduler(loop);
    Tweener tweener(scheduler);
    Node root("Root");
    PopupContainerView frame;
    // The frame gets its tweener, scheduler and node before Init, and the popup is then linked to
    // the finished frame.
    frame.tweener = &tweener;
    frame.scheduler = &scheduler;
    frame.SetViewNode(root.CreateChild("PopupContainerView"));
    frame.Init();
    TestPopup popup;
    popup.popupContainerView = &frame;
    popup.tweener = &tweener;
    popup.scheduler = &scheduler;
    Node* badge = &frame.pleaseWaitBadge->node();

    // Both captures come from the same popup, so the badge has to count captures and not popups.
    auto a = popup.ShowPleaseWait(5.0f);
    auto b = popup.ShowPleaseWait(5.0f);
    loop.RunFrames(10);
    EXPECT_TRUE(badge->ActiveSelf());
    a.Release();
    loop.RunFrames(10);
    EXPECT_TRUE(badge->ActiveSelf()) << "one capture is still held";
    b.Release();
    loop.RunFrames(10);
    EXPECT_FALSE(badge->ActiveSelf());
    // The auto-release timers fire later for captures already released: no harm done.
    loop.RunFrames(300);
    EXPECT_FALSE(badge->ActiveSelf());
    // Captures must also be gone from the popup's own record, not just from the screen.
    EXPECT_TRUE(popup.pleaseWaitCapturedBy.empty());
}

}  // namespace
}  // namespace zq
