/*
 * Turns the stored count of finished rounds into a state that later calls act on. OnGameEnded has
 * to run first: it picks the state, and AskRate and ShowAds request nothing unless it is theirs.
 * AskRate then moves on to SHOW_ADS, so a ShowAds after it still requests an interstitial.
 */
#include "services/PostRoundAdsManager.h"

#include <algorithm>

#include "shell/Logger.h"
#include "shell/ZQPrefsStorage.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("PostRoundAdsManager");
constexpr bool F = false;
constexpr bool T = true;
}  // namespace

// Counts 0 to 4 show no ads; count 5 takes loop entry 0. For a guest, count 8 gives (8 - 5) % 4 =
// 3, the F entry.
const RoundRobin<bool> PostRoundAdsManager::ROBIN_GUEST{"guest", {F, F, F, F, F}, {T, T, T, F}};
const RoundRobin<bool> PostRoundAdsManager::ROBIN_USER{"user", {F, F, F, F, F}, {T, T, F, T, F}};
const RoundRobin<bool> PostRoundAdsManager::ROBIN_BUYER{"buyer", {F, F, F, F, F}, {T, F, F, T, F, F, T, F, F, F}};

const char* PostRoundAdsManager::StateName(State state) {
    switch (state) {
        case State::IDLE: return "IDLE";
        case State::SHOW_ADS: return "SHOW_ADS";
        case State::ASK_RATE: return "ASK_RATE";
    }
    return "IDLE";
}

PostRoundAdsManager::PostRoundAdsManager(AdsBridge& adsBridge, std::function<Player()> player,
                                         std::function<void()> addRateToasterFirst)
    : adsBridge_(adsBridge), player_(std::move(player)), addRateToasterFirst_(std::move(addRateToasterFirst)) {
    adsBridge_.Initialize();
}

const RoundRobin<bool>& PostRoundAdsManager::RobinFor(const Player& player) {
    if (!player.signedIn) return ROBIN_GUEST;
    return player.isBuyer ? ROBIN_BUYER : ROBIN_USER;
}

void PostRoundAdsManager::OnGameEnded() {
    int count = 0;
    try {
        count = std::clamp(ZQPrefsStorage::GAMES_PLAYED_COUNTER.Get(), 0, MAX_COUNTER);
    } catch (const std::exception&) {
        count = 0;
    }
    // Stored before the rating branch returns, so a round that asks to rate counts too.
    ZQPrefsStorage::GAMES_PLAYED_COUNTER.Set(count + 1);
    if (count % RATE_EVERY == RATE_AT && !ZQPrefsStorage::ALREADY_RATED.Get(false)) {
        state_ = State::ASK_RATE;
        return;
    }
    // Without a callback the default Player is not signed in and gets the guest schedule.
    const Player player = player_ ? player_() : Player{};
    state_ = RobinFor(player).Get(count) ? State::SHOW_ADS : State::IDLE;
}

void PostRoundAdsManager::ShowAds() {
    // With advertising off there is nothing to show, and nothing worth a line at the default level.
    if (adsBridge_.IsEnabled()) LOG.Info(std::string("Show ads (state: ") + StateName(state_) + ")");
    else LOG.Debug(std::string("Show ads (state: ") + StateName(state_) + ")");
    if (state_ != State::SHOW_ADS) return;
    // Asked anew, so the placement name follows the player at this moment.
    const Player player = player_ ? player_() : Player{};
    adsBridge_.ShowInterstitial(RobinFor(player).name);
}

void PostRoundAdsManager::AskRate() {
    if (state_ != State::ASK_RATE) return;
    if (addRateToasterFirst_) addRateToasterFirst_();
    state_ = State::SHOW_ADS;
}

}  // namespace zq
