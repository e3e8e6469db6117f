/*
 * Plays the app from outside, one Step per frame: it reads the current view, clears its per-view
 * flags when the view changes, then finds nodes by path and taps them through the driver. An
 * interstitial is handled before anything else, and a toaster ends the step too, so screens
 * beneath them get no taps. Round counts rise at the tap or picture that closes a round, and the
 * main menu is where the count is compared with the asked rounds. Steering runs apart from Step,
 * through a callback the app calls.
 */
#include "app/zelquin/Autopilot.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "app/zelquin/GameApp.h"
#include "app/zelquin/GameViewHost.h"
#include "app/zelquin/UiDriver.h"
#include "runtime/gfx/Renderer.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "screens/HouseInterstitialView.h"
#include "screens/ToasterContainerView.h"
#include "shell/Logger.h"

namespace zq {
namespace {
const Logger& LOG = Logger::GetLogger("Autopilot");
// The round's own picture is taken once the worm has moved a little.
constexpr double GAME_SHOT_AFTER_SEC = 3.0;
// A virtual clock may run far ahead of the server: the wait for the scoreboard is in real time.
constexpr auto GAME_SHOT_LATEST = std::chrono::seconds(5);
}  // namespace

Autopilot::Autopilot(GameApp& app, UiDriver& driver, Options options) : app_(app), driver_(driver), options_(std::move(options)) {
    if (!options_.screenshotDir.empty()) std::filesystem::create_directories(options_.screenshotDir);
    // The callback holds a pointer to this object, which is why the destructor clears it. The app
    // calls it when the engine asks for control data and no step is being held.
    app_.steeringSource = [this] {
        return BotPlayer::Decide(app_.GetEngine(), app_.GetLoop().Clock(), options_.policy, 0.0f);
    };
}

Autopilot::~Autopilot() { app_.steeringSource = nullptr; }

double Autopilot::Now() const { return app_.GetLoop().Clock().TimeSecPrecise(); }

void Autopilot::Screenshot(const std::string& name) {
    if (options_.screenshotDir.empty()) return;
    char file[96];
    // The number moves on after a successful save: with shots_ at 4 the file starts with 05, and
    // if saving fails the next picture is 05 again. The buffer cuts a longer text, so names must
    // stay short enough to keep the .png ending.
    std::snprintf(file, sizeof file, "%02d-%s.png", shots_ + 1, name.c_str());
    const std::string path = (std::filesystem::path(options_.screenshotDir) / file).string();
    // Draws a fresh frame first, so the picture shows the state at this call and not the last
    // presented one.
    app_.RenderNow();
    std::string error;
    if (!app_.GetRenderer().SaveScreenshot(path, &error)) {
        LOG.Warn("Screenshot failed: " + error);
        return;
    }
    ++shots_;
    LOG.Info("Screenshot " + path);
}

bool Autopilot::TapIfReady(const std::string& path) {
    // One tap per visit to a view: tapped_ stays set until the view changes, so a slow transition
    // is not tapped twice.
    if (tapped_ || !driver_.Idle()) return false;
    Node* node = driver_.Find(path);
    if (!driver_.IsTappable(node)) return false;
    driver_.Tap(UiDriver::CenterOf(node));
    tapped_ = true;
    return true;
}

void Autopilot::Step() {
    if (done_) return;
    const std::string view = driver_.CurrentView();
    if (view != view_) {
        view_ = view;
        viewSinceSec_ = Now();
        // The same moment on two clocks: the frame clock measures play, the steady clock bounds
        // the wait for the server.
        viewSinceReal_ = std::chrono::steady_clock::now();
        viewShot_ = resultShot_ = tapped_ = false;
    }
    if (HandleInterstitial()) return;
    const bool ready = driver_.IsViewReady(view);
    if (view == "ToasterContainerView") {
        if (ready) HandleToaster();
        return;
    }
    // The game view is left out because its branch below times its own picture.
    if (ready && !viewShot_ && view != "GameView") {
        Screenshot(view);
        viewShot_ = true;
    }
    if (view == "MainMenuView" && ready) {
        // With rounds at 2, play is tapped after 0 and 1 ended rounds, and the run finishes at the
        // third ready menu.
        if (roundsEnded_ >= options_.rounds) {
            done_ = true;
            return;
        }
        // A signed-in player has the user's play button instead of the guest's.
        if (!TapIfReady("MainMenuView/ButtonGuestPlay")) TapIfReady("MainMenuView/ButtonUserPlay");
    } else if (view == "GameView") {
        GameViewHost& game = app_.GetGameView();
        if (game.GetMode() == GameViewHost::Mode::Game) {
            // ... and the first scoreboard has come, so the picture shows the whole HUD.
            const auto& rows = game.View().GetScoreTable().EntryList();
            const bool ranked = !rows.empty() && !rows.front()->Nickname().text.empty();
            const bool late = std::chrono::steady_clock::now() - viewSinceReal_ >= GAME_SHOT_LATEST;
            // If the virtual clock shows 40 s after one real second and no nickname has come, this
            // still waits, up to 5 real seconds.
            if (!viewShot_ && Now() - viewSinceSec_ >= GAME_SHOT_AFTER_SEC && (ranked || late)) {
                Screenshot("GameView");
                viewShot_ = true;
            }
            if (options_.roundLimitSec > 0 && Now() - viewSinceSec_ >= options_.roundLimitSec) {
                // Pausing and leaving may take several frames; the counters rise in the one frame
                // where the tap goes through.
                if (!game.IsPaused()) game.EscapePressed();
                if (TapIfReady("GameView/PauseOverlayView/Box/ButtonLeave")) {
                    ++roundsEnded_;
                    ++roundsLeft_;
                }
            }
            return;
        }
        if (!viewShot_) {  // a round shorter than the shot's delay still leaves its picture
            Screenshot("GameView");
            viewShot_ = true;
        }
        Node* continueButton = driver_.Find("GameView/ResultView/Panel/ContinueButton");
        if (!driver_.IsTappable(continueButton)) return;
        // Guards the count as well as the picture, so a result screen that stays up for many
        // frames ends one round.
        if (!resultShot_) {
            Screenshot("ResultView");
            resultShot_ = true;
            ++roundsEnded_;
        }
        TapIfReady("GameView/ResultView/Panel/ContinueButton");
    } else if (view == "ErrorWebSocketView" && ready) {
        if (TapIfReady("ErrorWebSocketView/Panel/ButtonContinue")) ++roundsEnded_;  // the round was lost
    } else if (view == "ErrorGatewayDownView" && ready && !tapped_ && driver_.Idle()) {
        // Failures add up over the whole run. With 3 retries, three taps on continue are made and
        // the fourth gateway-down screen ends the run as failed.
        if (gatewayFailures_ >= options_.gatewayRetries) {
            failure_ = "the gateway stayed down";
            done_ = true;
            return;
        }
        if (TapIfReady("ErrorGatewayDownView/Panel/ButtonContinue")) ++gatewayFailures_;
    } else if (view == "RestrictedView" && ready) {
        failure_ = "the gateway refused the player (restricted)";
        done_ = true;
    }
}

bool Autopilot::HandleInterstitial() {
    HouseInterstitialView& ad = app_.GetHouseInterstitial();
    if (!ad.IsShown()) {
        // A negative time means no interstitial is being timed, so the next one starts afresh.
        interstitialSinceSec_ = -1;
        interstitialShot_ = interstitialClosed_ = false;
        return false;
    }
    if (interstitialSinceSec_ < 0) interstitialSinceSec_ = Now();
    if (!interstitialShot_ && Now() - interstitialSinceSec_ >= 1.0) {
        Screenshot("HouseInterstitial");
        interstitialShot_ = true;
    }
    Node* close = driver_.Find("InterstitialLayer/HouseInterstitialView/Card/ButtonClose");
    // Uses its own flag instead of tapped_, because the view beneath may already have spent its
    // tap.
    if (!interstitialClosed_ && ad.IsCloseAvailable() && driver_.Idle() && driver_.IsTappable(close)) {
        driver_.Tap(UiDriver::CenterOf(close));
        interstitialClosed_ = true;
    }
    return true;
}

void Autopilot::HandleToaster() {
    ToasterContainerView& toasters = app_.GetToasterContainerView();
    BaseToasterView* toaster = toasters.CurrentToaster();
    // Waits until the toaster has practically faded in, so its picture is not half transparent.
    if (!toaster || !toaster->ViewNode() || CanvasGroup::EffectiveAlpha(*toaster->ViewNode()) < 0.99f) return;
    const std::string kind = toasters.CurrentKind();
    // The stored pointer serves as an identity for comparison and is not dereferenced.
    if (toasterSeen_ != toaster) {
        Screenshot("Toaster-" + kind);
        toasterSeen_ = toaster;
    }
    if (toasterTapped_ == toaster || !driver_.Idle()) return;
    const char* button = kind == "consent" ? "ButtonAccept" : kind == "rateApp" ? "ButtonLater" : "ButtonContinue";
    Node* node = toaster->ViewNode()->FindDescendant(button);
    if (!driver_.IsTappable(node)) return;
    driver_.Tap(UiDriver::CenterOf(node));
    toasterTapped_ = toaster;
}

}  // namespace zq
