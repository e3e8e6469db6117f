#pragma once
// Decides after every round whether an interstitial or a request to rate the app follows it.
// Every 20 rounds (counts 18, 38, ...) the player is asked to rate until they answered;
// otherwise the player's schedule decides: guests, signed-in players and buyers each have one.
#include <functional>
#include <string>

#include "services/AdsBridge.h"
#include "services/RoundRobin.h"

namespace zq {

class PostRoundAdsManager {
public:
    enum class State { IDLE = 0, SHOW_ADS = 1, ASK_RATE = 2 };
    static const char* StateName(State state);

    // Who is playing, as the user session knows it.
    struct Player {
        bool signedIn = false;
        bool isBuyer = false;
    };

    static const RoundRobin<bool> ROBIN_GUEST;
    static const RoundRobin<bool> ROBIN_USER;
    static const RoundRobin<bool> ROBIN_BUYER;
    static constexpr int MAX_COUNTER = 10000;
    static constexpr int RATE_EVERY = 20;
    static constexpr int RATE_AT = 18;

    // Initialises the advertising service. `player` and `addRateToasterFirst` are called later.
    PostRoundAdsManager(AdsBridge& adsBridge, std::function<Player()> player, std::function<void()> addRateToasterFirst);

    void OnGameEnded();
    State GetState() const { return state_; }
    void ShowAds();
    void AskRate();

    static const RoundRobin<bool>& RobinFor(const Player& player);

private:
    AdsBridge& adsBridge_;
    std::function<Player()> player_;
    std::function<void()> addRateToasterFirst_;
    State state_ = State::IDLE;
};

}  // namespace zq
