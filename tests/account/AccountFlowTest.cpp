// The account half against the practice gateway over loopback: sign-in through the development
// identity provider (the browser played over HTTP), exchange, user data, purchases, consent,
// leaders, refresh after expiry, restore after a restart, deletion and logout.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <nlohmann/json.hpp>

#include "account/AppleSignInManager.h"
#include "account/FacebookAuthBridge.h"
#include "account/GatewayBridgeManager.h"
#include "account/GoogleSignInBridge.h"
#include "account/UserManager.h"
#include "assets/WormLookDescriptor.h"
#include "common/Loopback.h"
#include "runtime/FileSecretStore.h"
#include "runtime/PreferenceStore.h"
#include "runtime/gfx/Texture.h"
#include "server/PracticeServer.h"
#include "session/Engine.h"
#include "session/MessageProcessor.h"
#include "shell/HttpUtils.h"
#include "shell/ZQPrefsStorage.h"
#include "tests/support/PracticeServerFixture.h"
#include "tests/support/TempDir.h"

namespace zq {
namespace {

constexpr const char* CLIENT_ID = "zelquin-practice";

// Plays the person at the browser: loads the provider's page, then approves (or denies) with a
// name; the client follows the redirect back to the loopback listener like a browser would.
struct HttpBrowser {
    HttpBrowser(Scheduler& s, HttpClient c) : scheduler(s), client(std::move(c)) {}
    Scheduler& scheduler;
    HttpClient client;
    std::string name = "Ann";
    std::string decision = "approve";
    int opened = 0;
    std::string page;
    long finalStatus = 0;

    bool deferred = false;  // keep the addresses and act later (Act)
    std::vector<std::string> pending;

    bool Open(const std::string& url) {
        ++opened;
        if (deferred) {
            pending.push_back(url);
            return true;
        }
        Act(url);
        return true;
    }
    void Act(const std::string& url) {
        scheduler.Post(HttpUtils::HttpGet(client, url, [this, url](const HttpClient::Request& r) {
            page = r.Text();
            HttpUtils::Form form;
            for (const char* k :
                 {"response_type", "client_id", "redirect_uri", "state", "code_challenge", "code_challenge_method"})
                form.emplace_back(k, OAuthLoopbackFlow::QueryValue(url, k));
            form.emplace_back("name", name);
            form.emplace_back("decision", decision);
            scheduler.Post(HttpUtils::HttpPostFormData(client, url.substr(0, url.find('?')), form,
                                                       [this](const HttpClient::Request& r2) { finalStatus = r2.StatusCode(); }));
        }));
    }
};

// Everything the process writes to stderr (where every log line goes) while it lives.
class StderrCapture {
public:
    explicit StderrCapture(std::filesystem::path file) : file_(std::move(file)) {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCapture() { Stop(); }
    std::string Stop() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, 2);
            ::close(saved_);
            saved_ = -1;
        }
        std::ifstream in(file_);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

private:
    std::filesystem::path file_;
    int saved_ = -1;
};

class AccountFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        practice.emplace([&](server::PracticeServerOptions& o) {
            o.dataDir = (dir / "server").string();
            o.arenaRadius = 12.0f;           // a round that steers for the border ends in a second or two
            o.accessTokenLifetimeSec = 600;  // ten minutes: fresh, until the client's clock moves on
            o.refreshGraceSec = 0;           // the replay below follows its rotation at once
        });
        preferences = PreferenceStore::OpenInMemory();
        secrets = std::make_unique<FileSecretStore>(dir / FileSecretStore::FILE_NAME);
        ZQPrefsStorage::Bind(*preferences, *secrets);
        gateway = std::make_unique<GatewayBridgeManager>(h.scheduler, h.client, practice->GatewayUrl());
    }
    void TearDown() override { ZQPrefsStorage::Unbind(); }

    OAuthLoopbackFlow::Endpoints Endpoints(const std::string& provider) const {
        const std::string base = practice->GatewayUrl() + "/dev/oauth/" + provider;
        return {base + "/authorize", base + "/token", CLIENT_ID, "openid profile"};
    }

    // A whole client session: bridges and the user manager (which restores at once).
    struct Session {
        Session(AccountFlowTest& t, UserManager::Hooks hooks)
            : google(t.h.scheduler, t.h.client, t.Endpoints("google"), t.Opener()),
              facebook(t.h.scheduler, t.h.client, t.Endpoints("facebook"), t.Opener()),
              users(*t.gateway, google, facebook, apple, std::move(hooks)) {}
        GoogleSignInBridge google;
        FacebookAuthBridge facebook;
        AppleSignInManager apple;
        UserManager users;
    };
    OAuthLoopbackFlow::OpenBrowser Opener() {
        return [this](const std::string& url) { return browser.Open(url); };
    }
    std::unique_ptr<Session> NewSession() {
        UserManager::Hooks hooks;
        hooks.showGatewayError = [this] { ++gatewayErrors; };
        hooks.queueCoinsToaster = [this](std::int32_t c) { coinToasters.push_back(c); };
        hooks.nowUtcSec = [this] { return RealNow() + clockShiftSec; };
        hooks.gatewayRevokesOnLogout = true;  // the practice gateway ends sessions on logout
        return std::make_unique<Session>(*this, hooks);
    }
    static std::int64_t RealNow() {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    }

    test::TempDir dir;
    test::LoopHarness h;
    std::optional<test::PracticeServerFixture> practice;
    std::unique_ptr<PreferenceStore> preferences;
    std::unique_ptr<FileSecretStore> secrets;
    std::unique_ptr<GatewayBridgeManager> gateway;
    HttpBrowser browser{h.scheduler, h.client};
    int gatewayErrors = 0;
    std::vector<std::int32_t> coinToasters;
    std::int64_t clockShiftSec = 0;
};

// A priced, buyable skin of the served catalogue that costs at most `budget`, and one that costs
// more than `budget`.
struct Prices {
    std::int16_t cheapSkin = 0, dearSkin = 0;
    std::int64_t cheapPrice = 0;
    std::vector<std::pair<std::int16_t, std::int64_t>> skins;  // every buyable priced skin
};
Prices ReadPrices(std::int64_t budget) {
    std::ifstream in(server::PracticeServer::DefaultResourceRoot() + "/dynamic/assets/registry.json");
    const auto doc = nlohmann::json::parse(in);
    Prices p;
    for (const auto& s : doc["skinArrayDict"]) {
        const std::int64_t price = s["price"];
        if (s["nonbuyable"].get<bool>() || price <= 0) continue;
        p.skins.emplace_back(s["id"].get<std::int16_t>(), price);
        if (price <= budget && p.cheapSkin == 0) p.cheapSkin = s["id"], p.cheapPrice = price;
        if (price > budget && p.dearSkin == 0) p.dearSkin = s["id"];
    }
    return p;
}

template <class T>
struct Result {
    int calls = 0;
    std::optional<std::string> error;
    std::optional<std::int32_t> fail;
    std::optional<T> success;
    GatewayBridgeManager::OnError OnError() {
        return [this](const std::string& e) { ++calls, error = e; };
    }
    GatewayBridgeManager::OnFail OnFail() {
        return [this](std::int32_t c) { ++calls, fail = c; };
    }
    GatewayBridgeManager::OnSuccess<T> OnSuccess() {
        return [this](const T& r) { ++calls, success = r; };
    }
};

TEST_F(AccountFlowTest, SignInPlayTheAccountRestoreAndDelete) {
    StderrCapture logs(dir / "stderr.log");
    std::set<std::string> secretsSeen;
    auto session = NewSession();
    int changed = 0;
    session->users.AddUserChangedListener([&] { ++changed; });
    EXPECT_EQ(changed, 1);  // a new listener sees the current state at once
    EXPECT_FALSE(session->users.IsSignedIn());
    EXPECT_EQ(session->users.GetUserId(), "guest");

    int loginDone = 0;
    session->users.LoginGoogle([&] { ++loginDone; });
    ASSERT_TRUE(h.RunUntil([&] { return loginDone > 0; }));
    EXPECT_EQ(browser.finalStatus, 200);
    EXPECT_NE(browser.page.find("Approve"), std::string::npos);
    ASSERT_TRUE(session->users.IsSignedIn());
    EXPECT_EQ(gatewayErrors, 0);
    EXPECT_EQ(session->users.GetNickname(), "Ann");
    EXPECT_EQ(session->users.GetCoins(), 500);
    EXPECT_EQ(session->users.GetLevel(), 1);
    EXPECT_EQ(changed, 2);
    const std::string userId = session->users.GetUserId();
    const std::string firstAccess = session->users.GetAccessToken();
    const std::string firstRefresh = ZQPrefsStorage::REFRESH_TOKEN.Get();
    secretsSeen.insert(firstAccess);
    secretsSeen.insert(firstRefresh);
    EXPECT_FALSE(firstRefresh.empty());
    EXPECT_EQ(preferences->GetString(ZQPrefsStorage::REFRESH_TOKEN.key), std::nullopt);  // only in the secret store

    // Purchases: ok, already owned, not enough coins.
    const Prices prices = ReadPrices(500);
    ASSERT_NE(prices.cheapSkin, 0);
    ASSERT_NE(prices.dearSkin, 0);
    struct Buy {
        std::int16_t id;
        std::optional<std::int32_t> fail;
    } buys[] = {{prices.cheapSkin, std::nullopt}, {prices.cheapSkin, 1409}, {prices.dearSkin, 1402}};
    for (const auto& b : buys) {
        Result<JsonResult> r;
        session->users.DoBuyProperty(b.id, PropertyType::SKIN, r.OnError(), r.OnFail(), r.OnSuccess());
        ASSERT_TRUE(h.RunUntil([&] { return r.calls > 0; }));
        EXPECT_EQ(r.fail, b.fail) << b.id;
        EXPECT_EQ(r.success.has_value(), !b.fail) << b.id;
    }
    int updated = 0;
    session->users.UpdateUserData([&] { ++updated; });
    ASSERT_TRUE(h.RunUntil([&] { return updated > 0; }));
    EXPECT_TRUE(session->users.HasProperty(prices.cheapSkin, PropertyType::SKIN));
    EXPECT_FALSE(session->users.HasProperty(prices.cheapSkin, PropertyType::HAT));
    EXPECT_EQ(session->users.GetCoins(), 500 - prices.cheapPrice);

    // Consent, then the leaders table names the account.
    Result<JsonResult> consent;
    gateway->Pub_User_Action_ChangeConsent(session->users.GetAccessToken(), true, consent.OnError(), consent.OnFail(),
                                           consent.OnSuccess());
    Result<LeadersJson> leaders;
    gateway->Pub_Leaders(leaders.OnError(), leaders.OnFail(), leaders.OnSuccess());
    ASSERT_TRUE(h.RunUntil([&] { return consent.calls > 0 && leaders.calls > 0; }));
    EXPECT_TRUE(consent.success);
    ASSERT_TRUE(leaders.success);
    ASSERT_FALSE(leaders.success->byLevel.empty());
    EXPECT_EQ(leaders.success->byLevel[0].username, "Ann");

    // Six minutes later the access token is inside its five-minute margin: the guard refreshes
    // (rotating the refresh token) before the call goes out.
    clockShiftSec = 6 * 60;
    updated = 0;
    session->users.UpdateUserData([&] { ++updated; });
    ASSERT_TRUE(h.RunUntil([&] { return updated > 0; }));
    EXPECT_TRUE(session->users.IsConsentGiven());
    EXPECT_NE(session->users.GetAccessToken(), firstAccess);
    const std::string rotated = ZQPrefsStorage::REFRESH_TOKEN.Get();
    EXPECT_NE(rotated, firstRefresh);
    secretsSeen.insert(session->users.GetAccessToken());
    secretsSeen.insert(rotated);
    clockShiftSec = 0;

    // The spent refresh token is refused.
    Result<JsonResult::ExchangeResult> replay;
    gateway->Pub_Auth_Refresh(firstRefresh, replay.OnError(), replay.OnFail(), replay.OnSuccess());
    ASSERT_TRUE(h.RunUntil([&] { return replay.calls > 0; }));
    EXPECT_EQ(replay.fail, 1401);
    // That replay revoked the session (the token had been copied): a restart with the stored
    // token finds itself signed out. A fresh sign-in, then a restart, restores it.
    session.reset();
    int loginAgain = 0;
    session = NewSession();
    ASSERT_TRUE(h.RunUntil([&] { return ZQPrefsStorage::REFRESH_TOKEN.Get().empty(); }));
    EXPECT_FALSE(session->users.IsSignedIn());
    session->users.LoginGoogle([&] { ++loginAgain; });
    ASSERT_TRUE(h.RunUntil([&] { return loginAgain > 0 && session->users.IsSignedIn(); }));
    EXPECT_EQ(session->users.GetUserId(), userId);  // the same person finds the same account
    secretsSeen.insert(session->users.GetAccessToken());
    secretsSeen.insert(ZQPrefsStorage::REFRESH_TOKEN.Get());
    session.reset();
    session = NewSession();
    ASSERT_TRUE(h.RunUntil([&] { return session->users.IsSignedIn(); }));
    EXPECT_EQ(session->users.GetUserId(), userId);
    EXPECT_EQ(session->users.GetCoins(), 500 - prices.cheapPrice);
    secretsSeen.insert(session->users.GetAccessToken());
    secretsSeen.insert(ZQPrefsStorage::REFRESH_TOKEN.Get());

    // Deletion: later calls with the old token are refused; logging out clears the store.
    const std::string lastAccess = session->users.GetAccessToken();
    Result<JsonResult> deleted;
    session->users.DoDeleteAccount(deleted.OnError(), deleted.OnFail(), deleted.OnSuccess());
    ASSERT_TRUE(h.RunUntil([&] { return deleted.calls > 0; }));
    EXPECT_TRUE(deleted.success);
    session->users.Logout();
    EXPECT_FALSE(session->users.IsSignedIn());
    EXPECT_EQ(ZQPrefsStorage::REFRESH_TOKEN.Get(), "");
    Result<JsonResult::UserDataResult> after;
    gateway->Pub_User_Action_GetUserData(lastAccess, after.OnError(), after.OnFail(), after.OnSuccess());
    ASSERT_TRUE(h.RunUntil([&] { return after.calls > 0; }));
    EXPECT_EQ(after.fail, 1401);
    EXPECT_EQ(gatewayErrors, 0);

    // No token of the whole round reached a log line.
    const std::string logText = logs.Stop();
    EXPECT_NE(logText.find("Exchange : Success"), std::string::npos);  // the capture did see the logs
    for (const auto& secret : secretsSeen) {
        ASSERT_FALSE(secret.empty());
        EXPECT_EQ(logText.find(secret), std::string::npos);
        // Nor any of its three parts (the signature alone would let nobody in, the payload is private).
        EXPECT_EQ(logText.find(secret.substr(secret.rfind('.') + 1)), std::string::npos);
    }
}

TEST_F(AccountFlowTest, DenyingInTheBrowserIsACancel) {
    auto session = NewSession();
    browser.decision = "deny";
    int done = 0;
    session->users.LoginFacebook([&] { ++done; });
    ASSERT_TRUE(h.RunUntil([&] { return done > 0; }));
    h.RunFrames(5);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(session->users.IsSignedIn());
    EXPECT_EQ(gatewayErrors, 0);
    // Approving next time signs in through Facebook.
    browser.decision = "approve";
    browser.name = "Bob";
    session->users.LoginFacebook([&] { ++done; });
    ASSERT_TRUE(h.RunUntil([&] { return done > 1; }));
    EXPECT_TRUE(session->users.IsSignedIn());
    EXPECT_EQ(session->users.GetNickname(), "Bob");
    // Logging out ends the session on the gateway: the refresh token is worth nothing afterwards.
    const std::string refresh = ZQPrefsStorage::REFRESH_TOKEN.Get();
    session->users.Logout();
    h.RunFrames(300);  // the logout call goes out and is answered
    Result<JsonResult::ExchangeResult> reuse;
    gateway->Pub_Auth_Refresh(refresh, reuse.OnError(), reuse.OnFail(), reuse.OnSuccess());
    ASSERT_TRUE(h.RunUntil([&] { return reuse.calls > 0; }));
    EXPECT_EQ(reuse.fail, 1401);
}

// Many purchases at once never spend a coin twice: the balance ends exactly at the start minus
// what was bought, never below zero, and one item is bought once however often it is asked for.
TEST_F(AccountFlowTest, ConcurrentPurchasesNeverDoubleSpend) {
    auto session = NewSession();
    int done = 0;
    session->users.LoginGoogle([&] { ++done; });
    ASSERT_TRUE(h.RunUntil([&] { return done > 0 && session->users.IsSignedIn(); }));
    const Prices prices = ReadPrices(500);
    const std::string token = session->users.GetAccessToken();
    std::vector<std::unique_ptr<Result<JsonResult>>> results;
    std::vector<std::int64_t> asked;
    for (int round = 0; round < 3; ++round) {
        for (const auto& [id, price] : prices.skins) {
            results.push_back(std::make_unique<Result<JsonResult>>());
            asked.push_back(price);
            auto& r = *results.back();
            gateway->Pub_User_Action_BuyProperty(token, id, PropertyType::SKIN, r.OnError(), r.OnFail(), r.OnSuccess());
        }
    }
    ASSERT_TRUE(
        h.RunUntil([&] { return std::all_of(results.begin(), results.end(), [](const auto& r) { return r->calls > 0; }); }));
    std::int64_t spent = 0;
    std::multiset<std::int64_t> boughtIds;
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_FALSE(results[i]->error) << *results[i]->error;
        if (results[i]->success) {
            spent += asked[i];
            boughtIds.insert(static_cast<std::int64_t>(i % prices.skins.size()));
        } else {
            EXPECT_TRUE(results[i]->fail == 1402 || results[i]->fail == 1409) << *results[i]->fail;
        }
    }
    for (auto id : boughtIds) EXPECT_EQ(boughtIds.count(id), 1u);
    int updated = 0;
    session->users.UpdateUserData([&] { ++updated; });
    ASSERT_TRUE(h.RunUntil([&] { return updated > 0; }));
    EXPECT_GT(spent, 0);
    EXPECT_EQ(session->users.GetCoins(), 500 - spent);
    EXPECT_GE(session->users.GetCoins(), 0);
    EXPECT_EQ(session->users.GetUserData().propertyList.size(), boughtIds.size());
}

// The round start as that user hands out the game server, which seats the account's nickname
// and look; the round's result comes back in the account's data.
TEST_F(AccountFlowTest, ARoundAsTheUserChangesItsData) {
    auto session = NewSession();
    int done = 0;
    session->users.LoginGoogle([&] { ++done; });
    ASSERT_TRUE(h.RunUntil([&] { return done > 0 && session->users.IsSignedIn(); }));
    const std::int64_t coinsBefore = session->users.GetCoins();

    Result<JsonResult::StartGameResult> start;
    gateway->Pub_User_Action_StartGame(session->users.GetAccessToken(), GameMode::ARENA, 0, "Ann B",
                                       WormLookDescriptor(2, 0, 0, 0, 0), start.OnError(), start.OnFail(), start.OnSuccess());
    ASSERT_TRUE(h.RunUntil([&] { return start.calls > 0; }));
    ASSERT_TRUE(start.success) << start.fail.value_or(0);

    Texture miniMap{80, 80};
    Engine::Scene scene;
    scene.clock = &h.clock;
    scene.scheduler = &h.scheduler;
    scene.miniMapTexture = &miniMap;
    Engine engine(scene);
    MessageProcessor processor(engine);
    engine.SetMessageProcessor(&processor);
    auto step = h.loop.Add(FrameStage::Update, [&] { engine.Update(); });
    int ended = 0;
    engine.SetOnGameEnded([&](float) { ++ended; });
    engine.SetOnControlDataRequested([](const std::function<void(WormStep)>& send) { send({0.3f, true}); });
    ASSERT_TRUE(engine.Prepare());
    const std::string token = session->users.GetAccessToken();
    engine.ConnectAsUser(start.success->server_url, std::u16string(token.begin(), token.end()));
    ASSERT_TRUE(h.RunUntil([&] { return engine.GetState() == Engine::State::STATE_ONLINE; }));
    EXPECT_EQ(engine.GetWormThis().GetConfig().name, u"Ann B");
    EXPECT_EQ(engine.GetWormThis().GetConfig().skin, 2);
    ASSERT_TRUE(h.RunUntil([&] { return ended > 0; }, 60.0));

    int updated = 0;
    ASSERT_TRUE(h.RunUntil([&] {
        if (updated == 0) session->users.UpdateUserData([&] { ++updated; });
        if (updated > 0 && session->users.GetGamesPlayed() == 0) updated = 0;  // not recorded yet: ask again
        return updated > 0;
    }));
    EXPECT_EQ(session->users.GetGamesPlayed(), 1);
    EXPECT_GT(session->users.GetCoins(), coinsBefore);
    EXPECT_GT(session->users.GetExpOnLevel() + 50 * (session->users.GetLevel() - 1), 0);
    EXPECT_GE(session->users.GetTotalTimeSpentSec(), session->users.GetBestSurvivalTimeSec());
    EXPECT_EQ(session->users.GetNickname(), "Ann B");
}

int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Replies that come after the session they were sent for has ended: calls made together with a
// stale token share one refresh; deleting the account with a stale token (and logging out at
// once) deletes it without signing it in again; an exchange answered after a logout is dropped.
// No token the gateway had to refuse is ever sent.
TEST_F(AccountFlowTest, LateRepliesNeverSignAnEndedSessionInAgain) {
    StderrCapture logs(dir / "stderr.log");
    auto session = NewSession();
    int changed = 0;
    session->users.AddUserChangedListener([&] { ++changed; });
    int done = 0;
    session->users.LoginGoogle([&] { ++done; });
    ASSERT_TRUE(h.RunUntil([&] { return done > 0 && session->users.IsSignedIn(); }));
    const std::string userId = session->users.GetUserId();
    auto listed = [&](const std::string& id) {
        Result<LeadersJson> leaders;
        gateway->Pub_Leaders(leaders.OnError(), leaders.OnFail(), leaders.OnSuccess());
        EXPECT_TRUE(h.RunUntil([&] { return leaders.calls > 0; }));
        if (!leaders.success) return true;
        for (const auto& row : leaders.success->byLevel)
            if (row.id == id) return true;
        return false;
    };
    ASSERT_TRUE(listed(userId));

    // Six minutes on the access token is stale: three calls at once wait for one refresh.
    clockShiftSec = 6 * 60;
    const Prices prices = ReadPrices(500);
    Result<JsonResult::UserDataResult> first, third;
    Result<JsonResult> bought;
    session->users.DoGetUserData(first.OnError(), first.OnFail(), first.OnSuccess());
    session->users.DoBuyProperty(prices.cheapSkin, PropertyType::SKIN, bought.OnError(), bought.OnFail(), bought.OnSuccess());
    session->users.DoGetUserData(third.OnError(), third.OnFail(), third.OnSuccess());
    EXPECT_TRUE(session->users.IsRefreshing());
    ASSERT_TRUE(h.RunUntil([&] { return first.calls > 0 && bought.calls > 0 && third.calls > 0; }));
    EXPECT_TRUE(first.success);
    EXPECT_TRUE(bought.success);
    EXPECT_TRUE(third.success);
    EXPECT_TRUE(session->users.IsSignedIn());
    EXPECT_EQ(changed, 2);

    // Six more minutes: the deletion needs a refresh, and the logout follows at once.
    clockShiftSec = 12 * 60;
    session->users.DeleteAccount();
    session->users.Logout();
    EXPECT_FALSE(session->users.IsSignedIn());
    ASSERT_TRUE(h.RunUntil([&] { return !listed(userId); }));
    h.RunFrames(20);
    EXPECT_FALSE(session->users.IsSignedIn());
    EXPECT_EQ(ZQPrefsStorage::REFRESH_TOKEN.Get(), "");
    EXPECT_EQ(changed, 3);
    clockShiftSec = 0;

    // A logout while the exchange is on its way: its answer is dropped, the attempt still ends.
    done = 0;
    session->users.LoginFacebook([&] { ++done; });
    ASSERT_TRUE(h.RunUntil([&] { return !session->facebook.Flow().IsRunning(); }));
    ASSERT_FALSE(session->users.IsSignedIn()) << "the exchange was answered before the test could log out";
    session->users.Logout();
    ASSERT_TRUE(h.RunUntil([&] { return done > 0; }));
    h.RunFrames(20);
    EXPECT_FALSE(session->users.IsSignedIn());
    EXPECT_EQ(ZQPrefsStorage::REFRESH_TOKEN.Get(), "");
    EXPECT_EQ(gatewayErrors, 0);
    EXPECT_EQ(CountOf(logs.Stop(), "Token refused"), 0);
}

// A round start the gateway refuses with 1401 although the token looks fresh to the client (its
// clock is behind) refreshes once and starts; the consent change goes through the guard too.
TEST_F(AccountFlowTest, ARefusedRoundStartRefreshesOnceAndStarts) {
    practice->Restart([](server::PracticeServerOptions& o) { o.accessTokenLifetimeSec = 2; });
    auto session = NewSession();
    int done = 0;
    session->users.LoginGoogle([&] { ++done; });
    ASSERT_TRUE(h.RunUntil([&] { return done > 0 && session->users.IsSignedIn(); }));
    clockShiftSec = -60;
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    Result<JsonResult::StartGameResult> start;
    int dropped = 0;
    session->users.DoStartGame(GameMode::ARENA, 0, "Ann", WormLookDescriptor(0, 0, 0, 0, 0), start.OnError(), start.OnFail(),
                               start.OnSuccess(), [&] { ++dropped; });
    ASSERT_TRUE(h.RunUntil([&] { return start.calls > 0; }));
    EXPECT_TRUE(start.success) << start.fail.value_or(0);
    EXPECT_EQ(dropped, 0);
    EXPECT_TRUE(session->users.IsSignedIn());

    // With the clock right again the token is inside its margin: the consent change refreshes first.
    clockShiftSec = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    Result<JsonResult> consent;
    session->users.DoChangeConsent(true, consent.OnError(), consent.OnFail(), consent.OnSuccess());
    ASSERT_TRUE(h.RunUntil([&] { return consent.calls > 0; }));
    EXPECT_TRUE(consent.success) << consent.fail.value_or(0);

    // Signed out, a round start is dropped and says so.
    session->users.Logout();
    Result<JsonResult::StartGameResult> later;
    session->users.DoStartGame(GameMode::ARENA, 0, "Ann", WormLookDescriptor(0, 0, 0, 0, 0), later.OnError(), later.OnFail(),
                               later.OnSuccess(), [&] { ++dropped; });
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(later.calls, 0);
    EXPECT_EQ(gatewayErrors, 0);
}

// A provider answer that arrives after the player turned to another provider is dropped, and
// its callback still runs.
TEST_F(AccountFlowTest, AnOvertakenSignInIsObsolete) {
    auto session = NewSession();
    browser.deferred = true;
    int googleDone = 0, facebookDone = 0;
    session->users.LoginGoogle([&] { ++googleDone; });
    session->users.LoginFacebook([&] { ++facebookDone; });
    ASSERT_EQ(browser.pending.size(), 2u);
    browser.Act(browser.pending[0]);  // the Google page is approved only now
    ASSERT_TRUE(h.RunUntil([&] { return googleDone > 0; }));
    h.RunFrames(10);
    EXPECT_FALSE(session->users.IsSignedIn());
    EXPECT_EQ(facebookDone, 0);
    browser.Act(browser.pending[1]);
    ASSERT_TRUE(h.RunUntil([&] { return facebookDone > 0; }));
    EXPECT_TRUE(session->users.IsSignedIn());
    EXPECT_EQ(googleDone, 1);
}

// A user-data update always ends in its continuation, also when the refresh it needs finds the
// gateway down or is refused (a round's results wait for it), and exactly once.
TEST_F(AccountFlowTest, AUserDataUpdateEndsEvenWhenItsRefreshFails) {
    auto session = NewSession();
    int done = 0;
    session->users.LoginGoogle([&] { ++done; });
    ASSERT_TRUE(h.RunUntil([&] { return done > 0 && session->users.IsSignedIn(); }));
    clockShiftSec = 6 * 60;
    practice->Stop();
    int updated = 0;
    session->users.UpdateUserData([&] { ++updated; });
    ASSERT_TRUE(h.RunUntil([&] { return updated > 0; }));
    EXPECT_EQ(gatewayErrors, 1);
    EXPECT_TRUE(session->users.IsSignedIn());  // unreachable is not refused
    // Back up, but the session was ended meanwhile (its refresh token is refused): logged out,
    // and the continuation still runs.
    practice->Restart();
    Result<JsonResult> ended;
    gateway->Pub_Auth_Logout(ZQPrefsStorage::REFRESH_TOKEN.Get(), ended.OnError(), ended.OnFail(), ended.OnSuccess());
    ASSERT_TRUE(h.RunUntil([&] { return ended.calls > 0; }));
    session->users.UpdateUserData([&] { ++updated; });
    ASSERT_TRUE(h.RunUntil([&] { return updated > 1; }));
    EXPECT_FALSE(session->users.IsSignedIn());
    h.RunFrames(20);
    EXPECT_EQ(updated, 2);
}

// An answer at the redirect address that does not carry the attempt's state (a stale tab, a
// forged link) is turned away, and the attempt keeps waiting for its own.
TEST_F(AccountFlowTest, AWrongStateAtTheListenerIsIgnored) {
    auto session = NewSession();
    browser.deferred = true;
    int done = 0;
    session->users.LoginGoogle([&] { ++done; });
    ASSERT_EQ(browser.pending.size(), 1u);
    const std::string redirect = OAuthLoopbackFlow::QueryValue(browser.pending[0], "redirect_uri");
    long status = 0;
    h.scheduler.Post(HttpUtils::HttpGet(h.client, redirect + "?code=forged&state=not-this-one",
                                        [&](const HttpClient::Request& r) { status = r.StatusCode(); }));
    ASSERT_TRUE(h.RunUntil([&] { return status != 0; }));
    EXPECT_EQ(status, 400);
    EXPECT_TRUE(session->google.Flow().IsRunning());
    EXPECT_EQ(done, 0);
    browser.Act(browser.pending[0]);
    ASSERT_TRUE(h.RunUntil([&] { return done > 0; }));
    EXPECT_TRUE(session->users.IsSignedIn());
}

}  // namespace
}  // namespace zq
