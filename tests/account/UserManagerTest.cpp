// The user session's token margins, against a raw gateway that answers what the test wants.
#include <gtest/gtest.h>

#include "account/AppleSignInManager.h"
#include "account/FacebookAuthBridge.h"
#include "account/GoogleSignInBridge.h"
#include "account/UserManager.h"
#include "common/Loopback.h"
#include "runtime/Crypto.h"
#include "runtime/FileSecretStore.h"
#include "runtime/PreferenceStore.h"
#include "shell/ZQPrefsStorage.h"
#include "tests/support/TempDir.h"

namespace zq {
namespace {

// The clock hook returns this fixed time, so a token written as NOW + 600 has exactly 600 seconds
// left however slowly the test runs.
constexpr std::int64_t NOW = 1'800'000'000;

// Only the middle of the three dot-separated parts carries data: the JSON payload in base64url,
// with the account in sub and the expiry in exp. The first and last parts are fixed filler.
std::string Token(std::int64_t exp, const std::string& sub = "acc-1") {
    const std::string json = R"({"sub":")" + sub + R"(","exp":)" + std::to_string(exp) + "}";
    return "h." + Crypto::Base64UrlEncode(std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size())) + ".sig";
}

// Members are built in declaration order, so the harness and raw server must stay above the
// gateway and bridges, whose initialisers use the scheduler, the client and the server's port.
struct UserManagerTest : ::testing::Test {
    void SetUp() override {
        preferences = PreferenceStore::OpenInMemory();
        secrets = std::make_unique<FileSecretStore>(dir / FileSecretStore::FILE_NAME);
        ZQPrefsStorage::Bind(*preferences, *secrets);
    }
    // Runs before the fixture's members are destroyed, so the storage is unbound while both stores
    // still exist.
    void TearDown() override { ZQPrefsStorage::Unbind(); }
    // A refresh token must be stored before this call: the tests expect sign-in to follow from
    // construction alone. Hooks not set here stay empty.
    std::unique_ptr<UserManager> Start() {
        UserManager::Hooks hooks;
        hooks.nowUtcSec = [] { return NOW; };
        hooks.showGatewayError = [this] { ++gatewayErrors; };
        return std::make_unique<UserManager>(gateway, google, facebook, apple, hooks);
    }
    test::TempDir dir;
    test::LoopHarness h;
    test::RawHttpServer raw;
    std::unique_ptr<PreferenceStore> preferences;
    std::unique_ptr<FileSecretStore> secrets;
    GatewayBridgeManager gateway{h.scheduler, h.client, raw.BaseUrl()};
    GoogleSignInBridge google{h.scheduler, h.client, {}, {}};
    FacebookAuthBridge facebook{h.scheduler, h.client, {}, {}};
    AppleSignInManager apple;
    int gatewayErrors = 0;
};

// At start-up a stored refresh token with ten minutes left is used (margin five minutes); in the
// guard the same token is too close to its end (margin twenty minutes) and the session logs out.
TEST_F(UserManagerTest, RefreshMarginsDifferBetweenRestoreAndGuard) {
    const std::string refresh = Token(NOW + 600);
    ASSERT_TRUE(ZQPrefsStorage::REFRESH_TOKEN.Set(refresh));
    // The reply has no refresh token: the one sent stays. Its access token has four minutes left.
    raw.Set("/pub/auth/refresh",
            {200, R"({"code":1200,"access_token":")" + Token(NOW + 240) + R"(","user_data":{"userId":"acc-1","coins":20}})",
             "application/json"});
    auto users = Start();
    ASSERT_TRUE(h.RunUntil([&] { return users->IsSignedIn(); }));
    EXPECT_EQ(users->GetCoins(), 20);
    EXPECT_EQ(ZQPrefsStorage::REFRESH_TOKEN.Get(), refresh);

    int called = 0;
    // All three callbacks raise the same counter, so one check for zero covers each way the call
    // could answer.
    users->DoGetUserData([&](const std::string&) { ++called; }, [&](std::int32_t) { ++called; },
                         [&](const JsonResult::UserDataResult&) { ++called; });
    // No frame has run since the call, so the logout must happen inside DoGetUserData itself, and
    // the stored token must be gone by then too.
    EXPECT_FALSE(users->IsSignedIn());
    EXPECT_EQ(ZQPrefsStorage::REFRESH_TOKEN.Get(), "");
    // Gives a deferred callback or a late request the chance to show up before the checks for
    // zero.
    h.RunFrames(5);
    EXPECT_EQ(called, 0);  // the pending call is dropped
    EXPECT_EQ(raw.Requests("/pub/user/action/getUserData"), 0);
    EXPECT_EQ(gatewayErrors, 0);
}

TEST_F(UserManagerTest, StoredTokensThatDoNotServeAreIgnored) {
    // Four ways to be of no use: nothing stored, no dots at all, a middle part that is not
    // base64url, and a readable token with 200 seconds left, under the 300 that start-up asks for.
    for (const std::string& stored : {std::string(), std::string("garbage"), std::string("h.!!.s"), Token(NOW + 200)}) {
        SCOPED_TRACE(stored);
        ASSERT_TRUE(ZQPrefsStorage::REFRESH_TOKEN.Set(stored));
        auto users = Start();
        h.RunFrames(5);
        EXPECT_FALSE(users->IsSignedIn());
        EXPECT_EQ(users->GetLevel(), 1);
        EXPECT_EQ(users->GetExpToNext(), 50);
        EXPECT_EQ(users->GetUserId(), "guest");
    }
    // The server lives through all four passes, so this one count shows that none of them sent a
    // refresh.
    EXPECT_EQ(raw.Requests("/pub/auth/refresh"), 0);
}

// A user-data update that raises the balance by 19 shows no coins toaster, by 20 it does; a new
// level shows the level-up toaster.
TEST_F(UserManagerTest, UpdatesQueueToastersForCoinsAndLevels) {
    // A day is far above both margins, and the access token below gets an hour, so expiry plays no
    // part in the steps.
    ASSERT_TRUE(ZQPrefsStorage::REFRESH_TOKEN.Set(Token(NOW + 86400)));
    raw.Set("/pub/auth/refresh", {200,
                                  R"({"code":1200,"access_token":")" + Token(NOW + 3600) +
                                      R"(","user_data":{"userId":"acc-1","coins":100,"level":1}})",
                                  "application/json"});
    // These lists are not cleared between steps, so each step's expected lists are running totals:
    // the last step repeats {20} and {2} because nothing was added.
    std::vector<std::int32_t> coins, levels;
    UserManager::Hooks hooks;
    hooks.nowUtcSec = [] { return NOW; };
    hooks.queueCoinsToaster = [&](std::int32_t c) { coins.push_back(c); };
    hooks.queueLevelUpToaster = [&](std::int32_t l) { levels.push_back(l); };
    UserManager users(gateway, google, facebook, apple, hooks);
    ASSERT_TRUE(h.RunUntil([&] { return users.IsSignedIn(); }));
    // Each balance is compared with the one before it, not with the first: 100 to 119 is 19, then
    // 119 to 139 is 20. The toaster gets the gain, not the new balance.
    struct Step {
        const char* data;
        std::vector<std::int32_t> coins, levels;
    } steps[] = {
        {R"({"userId":"acc-1","coins":119,"level":1})", {}, {}},
        {R"({"userId":"acc-1","coins":139,"level":2})", {20}, {2}},
        {R"({"userId":"other","coins":500,"level":5})", {20}, {2}},  // another user: no toasters
    };
    for (const auto& s : steps) {
        raw.Set("/pub/user/action/getUserData",
                {200, std::string(R"({"code":1200,"user_data":)") + s.data + "}", "application/json"});
        int done = 0;
        users.UpdateUserData([&] { ++done; });
        ASSERT_TRUE(h.RunUntil([&] { return done > 0; }));
        EXPECT_EQ(coins, s.coins) << s.data;
        EXPECT_EQ(levels, s.levels) << s.data;
    }
}

// The gateway API has no logout call: a gateway that is not known to end sessions is not sent
// one (and so never sees the refresh token in a form it does not expect).
TEST_F(UserManagerTest, LogoutTellsOnlyAGatewayThatEndsSessions) {
    raw.Set("/pub/auth/refresh",
            {200, R"({"code":1200,"access_token":")" + Token(NOW + 3600) + R"(","user_data":{"userId":"acc-1"}})",
             "application/json"});
    raw.Set("/pub/auth/logout", {200, R"({"code":1200})", "application/json"});
    for (const bool revokes : {false, true}) {
        SCOPED_TRACE(revokes);
        ASSERT_TRUE(ZQPrefsStorage::REFRESH_TOKEN.Set(Token(NOW + 86400)));
        UserManager::Hooks hooks;
        hooks.nowUtcSec = [] { return NOW; };
        hooks.gatewayRevokesOnLogout = revokes;
        UserManager users(gateway, google, facebook, apple, hooks);
        ASSERT_TRUE(h.RunUntil([&] { return users.IsSignedIn(); }));
        users.Logout();
        h.RunFrames(20);
        EXPECT_EQ(raw.Requests("/pub/auth/logout"), revokes ? 1 : 0);
    }
}

// Margins never swallow a short token whole: a third of an hour's refresh token is not "about to
// expire" by the twenty-minute rule, and tokens without an issue time keep the fixed margins.
TEST_F(UserManagerTest, MarginsShrinkWithShortLivedTokens) {
    using S = std::chrono::seconds;
    struct Case {
        std::int64_t iat, exp;
        S skew, margin;
    } cases[] = {
        {0, NOW + 600, UserManager::REFRESH_TOKEN_TIME_SKEW, S{1200}},    // no issue time: as fixed
        {NOW, NOW + 900, UserManager::ACCESS_TOKEN_TIME_SKEW, S{300}},    // fifteen minutes: five
        {NOW, NOW + 600, UserManager::ACCESS_TOKEN_TIME_SKEW, S{300}},    // ten minutes: five
        {NOW, NOW + 1200, UserManager::REFRESH_TOKEN_TIME_SKEW, S{600}},  // twenty minutes: half
        {NOW, NOW + 6, UserManager::ACCESS_TOKEN_TIME_SKEW, S{3}},        // seconds: half
        {NOW, NOW + 1, UserManager::ACCESS_TOKEN_TIME_SKEW, S{2}},        // never under two
    };
    for (const auto& c : cases) {
        UserManager::ZelquinTokenPayload p;
        p.iat = c.iat;
        p.exp = c.exp;
        EXPECT_EQ(UserManager::Margin(p, c.skew), c.margin) << c.exp - c.iat;
    }
}

// The last two arguments of the Google and Facebook bridges are left empty here, which is what
// makes them unconfigured. Their errors are read straight after SignIn, with no frame run, so they
// must be reported inside the call.
TEST(SignInBridges, UnconfiguredAndUnsupportedProviders) {
    test::LoopHarness h;
    GoogleSignInBridge google{h.scheduler, h.client, {}, {}};
    EXPECT_FALSE(google.IsSupported());
    std::string error;
    google.SignIn({}, [&](const std::string& e) { error = e; }, {});
    EXPECT_EQ(error, "Sign-in is not configured");
    FacebookAuthBridge facebook{h.scheduler, h.client, {}, {}};
    facebook.SignIn({}, [&](const std::string& e) { error = e; }, {});
    EXPECT_EQ(error, "Facebook : Not initialized yet");
    AppleSignInManager apple;
    EXPECT_FALSE(apple.IsSupported());
    int calls = 0;
    // An unsupported Apple sign-in stays silent: neither success, error nor the third callback is
    // called during the call.
    apple.SignIn([&](const auto&) { ++calls; }, [&](const std::string&) { ++calls; }, [&] { ++calls; });
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace zq
