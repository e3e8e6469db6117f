#pragma once
// Autopilot: plays the game through its UI as a player would: presses play on the main menu,
// steers the worm with the bot's policy, presses continue on the result, retries a lost game
// connection, leaves a round that outlasts its limit, and saves a PNG of every screen it
// passes. It stops after the asked rounds, on
// the restricted screen, or when the gateway stays down.
#include <chrono>
#include <string>

#include "app/bot/BotPlayer.h"

namespace zq {

class GameApp;
class UiDriver;

class Autopilot {
public:
    struct Options {
        int rounds = 1;
        std::string screenshotDir;  // empty: no pictures
        BotPlayer::Policy policy = BotPlayer::Policy::FOOD;
        int gatewayRetries = 3;
        // Seconds of play after which a round is left through the pause panel, as a player
        // would leave it; 0: play until the round ends. A worm that keeps winning never dies.
        double roundLimitSec = 0;
    };

    // Takes over the app's steering while it lives.
    Autopilot(GameApp& app, UiDriver& driver, Options options);
    ~Autopilot();

    // Per frame, after the driver played its step.
    void Step();
    bool IsDone() const { return done_; }
    bool HasFailed() const { return !failure_.empty(); }
    const std::string& FailureText() const { return failure_; }
    int RoundsPlayed() const { return roundsEnded_; }
    int RoundsLeft() const { return roundsLeft_; }
    int ScreenshotsSaved() const { return shots_; }
    // Saves the screen now as NN-<name>.png in the screenshot folder (no folder: nothing).
    void Screenshot(const std::string& name);

private:
    // Taps the node once it can be hit; true when it was tapped now.
    bool TapIfReady(const std::string& path);
    // The house interstitial and the toasters: a picture of each, then the way out a player
    // would take (close, accept, continue, later). True while one of them holds the screen.
    bool HandleInterstitial();
    void HandleToaster();
    double Now() const;

    GameApp& app_;
    UiDriver& driver_;
    Options options_;
    std::string view_;
    double viewSinceSec_ = 0;
    std::chrono::steady_clock::time_point viewSinceReal_;
    bool viewShot_ = false;
    bool resultShot_ = false;
    bool tapped_ = false;
    double interstitialSinceSec_ = -1;
    bool interstitialShot_ = false;
    bool interstitialClosed_ = false;
    const void* toasterSeen_ = nullptr;
    const void* toasterTapped_ = nullptr;
    int roundsEnded_ = 0;
    int roundsLeft_ = 0;
    int gatewayFailures_ = 0;
    int shots_ = 0;
    bool done_ = false;
    std::string failure_;
};

}  // namespace zq
