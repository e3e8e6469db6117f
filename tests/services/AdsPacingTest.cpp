/*
 * Checks which state a finished round leaves the post-round manager in (advert, rating request or
 * nothing) and which calls then reach the advertising service. The fixture wires the manager to a
 * bridge and the bridge to a recorder, so a test sets the stored counter and the player, ends a
 * round, and reads the manager's state or the recorded calls. The order matters: ShowAds and
 * AskRate act on the state that the last OnGameEnded chose. Consent, a disabled bridge and the
 * pre-round manager are tested apart from that fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/AdsBridge.h"
#include "services/PostRoundAdsManager.h"
#include "services/PreRoundAdsManager.h"
#include "tests/support/TempPrefs.h"

namespace zq {
namespace {

using State = PostRoundAdsManager::State;
using P = ZQPrefsStorage;

// The advertising service seam, recording what the bridge asked of it.
struct RecordingAds final : InterstitialAds {
    std::vector<std::string> calls;
    bool ready = false;
    void Initialize(const std::string& key, const std::vector<std::string>& units) override {
        calls.push_back("init " + key + " " + units.at(0));
    }
    void SetConsent(bool c) override { calls.push_back(c ? "consent true" : "consent false"); }
    bool IsInterstitialReady() const override { return ready; }
    void ShowInterstitial(const std::string& placement) override {
        calls.push_back("show " + placement);
        // One load pays for one show, so the next request finds nothing ready and has to load
        // again.
        ready = false;
    }
    void LoadInterstitial() override {
        calls.push_back("load");
        ready = true;
    }
    void OnApplicationPause(bool paused) override { calls.push_back(paused ? "pause" : "resume"); }
};

// The members are built in this order because the later ones refer to the earlier ones. Building
// the manager also initializes the bridge, so a test here starts with one "init" entry in
// ads.calls.
struct AdsPacing : test::PrefsFixture {
    RecordingAds ads;
    AdsBridge bridge{&ads, "1a2b3c4d5"};
    PostRoundAdsManager::Player player;
    int rateToasters = 0;
    PostRoundAdsManager manager{bridge, [this] { return player; }, [this] { ++rateToasters; }};

    std::string Decisions(int rounds) {
        std::string out;
        for (int i = 0; i < rounds; ++i) {
            manager.OnGameEnded();
            // The state's numeric value indexes the string, so the letters hold only while IDLE,
            // SHOW_ADS and ASK_RATE are 0, 1 and 2.
            out += "ISR"[static_cast<int>(manager.GetState())];
        }
        return out;
    }
};

// I = IDLE, S = SHOW_ADS, R = ASK_RATE; one letter per finished round from a fresh install.
TEST_F(AdsPacing, EverySchedulesDecisionsFromAFreshInstall) {
    struct Case {
        const char* who;
        bool signedIn, isBuyer;
        const char* first40;
    };
    // After five quiet rounds the letters repeat: SSSI for a guest, SSISI for a user, SIISIISIII
    // for a buyer. R replaces the letter at counts 18 and 38. For a user, count 18 is entry 13,
    // and 13 mod 5 = 3 would have been an S.
    const Case cases[] = {
        {"guest", false, false, "IIIIISSSISSSISSSISRSISSSISSSISSSISSSISRS"},
        {"user", true, false, "IIIIISSISISSISISSIRISSISISSISISSISISSIRI"},
        {"buyer", true, true, "IIIIISIISIISIIISIIRIISIIISIISIISIIISIIRI"},
    };
    for (const Case& c : cases) {
        // The manager and the stored counter are shared by the cases, so without this reset the
        // second case would begin at round 40.
        P::GAMES_PLAYED_COUNTER.Set(0);
        player = {c.signedIn, c.isBuyer};
        EXPECT_EQ(Decisions(40), c.first40) << c.who;
        EXPECT_EQ(P::GAMES_PLAYED_COUNTER.Get(), 40) << c.who;
    }
}

TEST_F(AdsPacing, RatingIsAskedAtCount18Mod20UntilRated) {
    for (int count : {18, 38, 58, 9998}) {
        P::GAMES_PLAYED_COUNTER.Set(count);
        manager.OnGameEnded();
        EXPECT_EQ(manager.GetState(), State::ASK_RATE) << count;
    }
    P::ALREADY_RATED.Set(true);
    P::GAMES_PLAYED_COUNTER.Set(18);
    manager.OnGameEnded();
    EXPECT_EQ(manager.GetState(), State::SHOW_ADS);  // guest loop entry 13 mod 4 = 1: true
}

TEST_F(AdsPacing, CounterIsClampedBeforeUse) {
    // A negative count is raised to 0 and then incremented, which leaves 1. In the same way 50000
    // is lowered to 10000 and stored as 10001, so the stored value can be one above the limit.
    P::GAMES_PLAYED_COUNTER.Set(-7);
    manager.OnGameEnded();
    EXPECT_EQ(manager.GetState(), State::IDLE);
    EXPECT_EQ(P::GAMES_PLAYED_COUNTER.Get(), 1);
    P::GAMES_PLAYED_COUNTER.Set(50000);
    manager.OnGameEnded();
    EXPECT_EQ(P::GAMES_PLAYED_COUNTER.Get(), 10001);
}

TEST_F(AdsPacing, AskRateQueuesTheToasterOnceAndTurnsIntoShowAds) {
    // Outside ASK_RATE the call does nothing, which is also why the third call below adds no
    // toaster.
    manager.AskRate();
    EXPECT_EQ(rateToasters, 0);
    P::GAMES_PLAYED_COUNTER.Set(18);
    manager.OnGameEnded();
    manager.AskRate();
    EXPECT_EQ(rateToasters, 1);
    EXPECT_EQ(manager.GetState(), State::SHOW_ADS);
    manager.AskRate();
    EXPECT_EQ(rateToasters, 1);
}

TEST_F(AdsPacing, FirstRequestOnlyLoadsAndTheNextShowsWithTheScheduleName) {
    ASSERT_EQ(ads.calls, (std::vector<std::string>{"init 1a2b3c4d5 INTERSTITIAL"}));
    ads.calls.clear();
    manager.ShowAds();  // IDLE: nothing
    // Count 5 is the first entry of the repeating part, an S for a signed-in player.
    P::GAMES_PLAYED_COUNTER.Set(5);
    player = {true, false};
    manager.OnGameEnded();
    manager.ShowAds();
    manager.ShowAds();
    // No round ends in between: the placement name follows the player at the time of ShowAds,
    // while the state stays SHOW_ADS.
    player = {true, true};
    manager.ShowAds();
    manager.ShowAds();
    EXPECT_EQ(ads.calls, (std::vector<std::string>{"load", "show user", "load", "show buyer"}));
}

TEST(AdsBridge, ConsentIsKeptAndHandedOnAndAnEmptyKeyTurnsAdvertisingOff) {
    RecordingAds ads;
    AdsBridge on(&ads, "00000000a");
    EXPECT_FALSE(on.GetUserConsent());
    on.ChangeConsent(true);
    on.ChangeConsent(false);
    on.OnApplicationPause(true);
    EXPECT_FALSE(on.GetUserConsent());
    EXPECT_EQ(ads.calls, (std::vector<std::string>{"consent true", "consent false", "pause"}));

    // A disabled bridge still remembers the consent but passes nothing to the service, not even
    // the pause.
    RecordingAds silent;
    AdsBridge off(&silent, "");
    off.Initialize();
    off.ChangeConsent(true);
    off.ShowInterstitial("guest");
    off.OnApplicationPause(true);
    EXPECT_TRUE(off.GetUserConsent());
    EXPECT_FALSE(off.IsEnabled());
    EXPECT_TRUE(silent.calls.empty());
}

struct PreRound : test::PrefsFixture {};

TEST_F(PreRound, RunsTheStartAtOnceAndReadsTheMaskedCounter) {
    P::PREROLL_SHOW_COUNT.Set(5);
    PreRoundAdsManager pre;
    EXPECT_EQ(pre.PrerollShowCount(), 5);
    int started = 0;
    pre.OnStartGameRequested([&] { ++started; });
    EXPECT_EQ(started, 1);
}

}  // namespace
}  // namespace zq
