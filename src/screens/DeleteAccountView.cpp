/*
 * Shows the account deletion popup and holds back its yes button until a countdown has run out.
 * Init builds the nodes and sets the fixed texts; each WillAppear then calls StartCountdown, which
 * resets the state and posts one scheduler task per second. The last task sets countdownOver_, the
 * flag YesClick checks before it does anything else, and swaps the timer for the button. The
 * content, the yes button and the timer are tweened under three different subjects.
 */
#include "screens/DeleteAccountView.h"

#include "account/UserManager.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "shell/IGameApp.h"
#include "shell/Logger.h"
#include "shell/ScenesManager.h"
#include "shell/Tweener.h"
#include "shell/UiKit.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("DeleteAccountView");
}  // namespace

std::string DeleteAccountView::TimerText(int secondsLeft) { return ".. " + std::to_string(secondsLeft) + " .."; }

void DeleteAccountView::Build() {
    Node* root = ViewNode();
    Node* content = root->CreateChild("Content");
    content->Rect().SetStretch(80, 60, 80, 140);
    canvasGroup_ = content->AddComponent<CanvasGroup>();

    Node* icon = content->CreateChild("Icon");
    UiKit::Place(icon, {0.5f, 1}, {90, 90}, {0, 0});
    UiKit::Panel(icon, "Back", UiKit::WarnColor())->sprite = UiKit::CircleSprite();
    UiKit::Text(icon, "Mark", "!", 60)->bold = true;

    textQuestion = UiKit::Text(content, "TextQuestion", "", 40);
    textQuestion->bold = true;
    UiKit::Place(&textQuestion->node(), {0.5f, 1}, {1000, 56}, {0, -105});
    textDesc = UiKit::Text(content, "TextDesc", "", 26, Label::Alignment::UPPER_CENTER, UiKit::DimTextColor());
    UiKit::Place(&textDesc->node(), {0.5f, 1}, {1000, 90}, {0, -175});
    textWarning = UiKit::Text(content, "TextWarning", "", 26, Label::Alignment::MIDDLE_CENTER, UiKit::WarnColor());
    textWarning->bold = true;
    UiKit::Place(&textWarning->node(), {0.5f, 1}, {1000, 44}, {0, -265});

    buttonNo = UiKit::MakeButton(content, "ButtonNo", "", UiKit::AccentColor(), 30);
    UiKit::Place(&buttonNo->node(), {0.5f, 0}, {420, 80}, {-240, 30});
    buttonNo->onClick.AddListener([this] { NoClick(); });

    // The yes button and the timer share one place: the timer until the countdown runs out.
    buttonYes = UiKit::MakeButton(content, "ButtonYes", "", UiKit::WarnColor(), 30);
    UiKit::Place(&buttonYes->node(), {0.5f, 0}, {420, 80}, {240, 30});
    buttonYes->onClick.AddListener([this] { YesClick(); });
    Node* timer = content->CreateChild("LabelTimer");
    UiKit::Place(timer, {0.5f, 0}, {420, 80}, {240, 30});
    // With raycastTarget off, this panel does not catch clicks aimed at the place it shares with
    // the button.
    UiKit::Panel(timer, "Back", UiKit::Hex(0x2c3147))->raycastTarget = false;
    // The CanvasGroup lets the panel and its text fade as one.
    labelTimer = timer->AddComponent<CanvasGroup>();
    textTimer = UiKit::Text(timer, "TextTimer", TimerText(COUNTDOWN_SECONDS), 34);
    textTimer->bold = true;
}

void DeleteAccountView::Init() {
    // Without a view node nothing is built, and the widget pointers stay null.
    if (!ViewNode()) return;
    Build();
    textQuestion->text = gameApp->GetI18n("index.game.popup.menu.delete.account.question");
    textDesc->text = gameApp->GetI18n("index.game.popup.menu.delete.account.text");
    textWarning->text = gameApp->GetI18n("index.game.popup.menu.delete.account.warning");
    UiKit::CaptionOf(buttonYes)->text = gameApp->GetI18n("index.game.popup.menu.delete.account.yes");
    UiKit::CaptionOf(buttonNo)->text = gameApp->GetI18n("index.game.popup.menu.delete.account.no");
}

void DeleteAccountView::WillAppear() {
    BasePopupView::WillAppear();
    gameApp->SetAudioState(IGameApp::AudioState::MainMenu);
    gameApp->PlayFeedback(IGameApp::Cue::Error);
    SetViewParams(gameApp->GetI18n("index.game.popup.menu.delete.tab"), false);
    StartCountdown();
    SlideIn(TWEEN_SUBJECT, canvasGroup_);
}

// Puts the popup into its starting state before posting the tasks: flag cleared, yes button hidden
// by a zero-length fade, timer shown. The timer's node has to be reactivated because the end of an
// earlier countdown deactivates it.
void DeleteAccountView::StartCountdown() {
    countdownOver_ = false;
    tweener->Fade(TWEEN_SUBJECT + std::string("_yes"), buttonYes, false, 0.0f);
    labelTimer->node().SetActive(true);
    tweener->FadeIn(TWEEN_SUBJECT + std::string("_timer"), labelTimer, 0.0f);
    textTimer->text = TimerText(COUNTDOWN_SECONDS);

    // A countdown left from an earlier visit must not interfere.
    for (TaskHandle h : countdownTasks) scheduler->Stop(h);
    countdownTasks.clear();
    // The tasks for k = 1 to 9 rewrite the text, with delays counted from this call: k = 1 shows 9
    // after one second, k = 9 shows 1 after nine. The starting 10 is already set above, and second
    // ten belongs to the task below, so a zero is not shown.
    for (int k = 1; k < COUNTDOWN_SECONDS; ++k) {
        countdownTasks.push_back(
            scheduler->Post([this, k] { textTimer->text = TimerText(COUNTDOWN_SECONDS - k); }, static_cast<float>(k)));
    }
    countdownTasks.push_back(scheduler->Post(
        [this] {
            // Set before the fade starts, so a click during the 0.3 s fade-in already counts.
            countdownOver_ = true;
            tweener->Fade(TWEEN_SUBJECT + std::string("_yes"), buttonYes, true, 0.3f);
            Node* timer = &labelTimer->node();
            // The node is deactivated when the fade has ended; doing it at once would make the
            // timer vanish without fading.
            tweener->FadeOut(TWEEN_SUBJECT + std::string("_timer"), labelTimer, 0.3f, nullptr,
                             [timer] { timer->SetActive(false); });
        },
        static_cast<float>(COUNTDOWN_SECONDS)));
}

// The countdown tasks are not stopped here; the next StartCountdown clears them.
void DeleteAccountView::WillDisappear() {
    BasePopupView::WillDisappear();
    SlideOut(TWEEN_SUBJECT, canvasGroup_);
}

void DeleteAccountView::YesClick() {
    // Only a countdown that ran out arms the button, however the click arrived.
    if (!countdownOver_) {
        LOG.Warn("Delete account pressed before the countdown ended; ignored");
        return;
    }
    gameApp->PlayFeedback(IGameApp::Cue::Click);
    // With nobody signed in there is no account to delete, so yes just goes back, as no does.
    if (!userManager || !userManager->IsSignedIn()) {
        scenesManager->Back();
        return;
    }
    // The gateway's answer is only logged; the player is signed out regardless.
    userManager->DeleteAccount();
    userManager->Logout();
}

void DeleteAccountView::NoClick() {
    gameApp->PlayFeedback(IGameApp::Cue::Click);
    scenesManager->Back();
}

}  // namespace zq
