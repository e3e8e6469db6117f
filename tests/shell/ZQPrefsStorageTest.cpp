/*
 * Checks the app's preference keys against real stores in a temporary folder: their defaults, the
 * names and forms they have on disk, and how they treat unexpected stored values. Values are
 * written through the keys and read back raw from the store, or the other way round, so both sides
 * of the format are covered. The keys are static and work on whichever stores were bound last, so
 * a test that replaces a store has to bind again before using them.
 */
#include "shell/ZQPrefsStorage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "runtime/FileSecretStore.h"
#include "runtime/PreferenceStore.h"
#include "tests/support/TempPrefs.h"

namespace zq {
namespace {

using test::PrefsFixture;

using P = ZQPrefsStorage;

TEST_F(PrefsFixture, FreshInstallationReadsTheDefaults) {
    EXPECT_FALSE(P::CONSENT_STATE.Get(false));
    EXPECT_FALSE(P::ALREADY_RATED.Get(false));
    EXPECT_TRUE(P::SHOW_PLAYER_NAMES.Get(true));
    EXPECT_FALSE(P::MUSIC_ENABLED.Get(false));
    EXPECT_FALSE(P::SFX_ENABLED.Get(false));
    EXPECT_FALSE(P::HAPTICS_ENABLED.Get(false));
    EXPECT_EQ(P::REFRESH_TOKEN.Get(), "");
    EXPECT_EQ(P::CONTROL_MODE.Get(), "");
    EXPECT_EQ(P::GAME_MODE.Get(), "");
    EXPECT_EQ(P::GAMES_PLAYED_COUNTER.Get(0), 0);
    EXPECT_EQ(P::GUEST_NICKNAME.Get(), "");
    EXPECT_EQ(P::GUEST_SKIN.Get(), 0);
    EXPECT_EQ(P::NOTIFICATION_SCHEDULE_TIME_TICKS.Get(), 0);
    EXPECT_EQ(P::PREROLL_SHOW_COUNT.Get(), 0);
    EXPECT_FALSE(P::SHARED_WITH_FRIENDS.Get(false));
}

TEST_F(PrefsFixture, KeysAndStoredFormsAreTheFixedOnes) {
    ASSERT_TRUE(P::SHOW_PLAYER_NAMES.Set(false));
    ASSERT_TRUE(P::GAME_MODE.Set("TEAM2"));
    ASSERT_TRUE(P::GUEST_SKIN.Set(17));
    // The 64-bit tick count is stored as decimal text, unlike the other numbers here, and must
    // come back exactly, sign included.
    ASSERT_TRUE(P::NOTIFICATION_SCHEDULE_TIME_TICKS.Set(-638000000000000000LL));
    EXPECT_EQ(prefs->GetInt("showPlayerNames"), 0);
    EXPECT_EQ(prefs->GetString("gameMode"), "TEAM2");
    EXPECT_EQ(prefs->GetInt("skin"), 17);
    EXPECT_EQ(prefs->GetString("notification_schedule_time_tick"), "-638000000000000000");
    EXPECT_EQ(P::NOTIFICATION_SCHEDULE_TIME_TICKS.Get(), -638000000000000000LL);
    // The default passed here is the opposite of the stored value, which shows that a stored false
    // wins over it.
    EXPECT_FALSE(P::SHOW_PLAYER_NAMES.Get(true));
}

TEST_F(PrefsFixture, StoredValuesOfOtherFormsReadSensibly) {
    prefs->SetInt("alreadyRated", 7);  // any non-zero integer is true
    EXPECT_TRUE(P::ALREADY_RATED.Get());
    // Text counts as a number only if it parses completely and fits 64 bits, so "12x" is not read
    // as 12. The last entry is above the signed 64-bit maximum of about 9.2e18.
    for (const char* text : {"abc", "", "12x", "99999999999999999999"}) {
        prefs->SetString("notification_schedule_time_tick", text);
        EXPECT_EQ(P::NOTIFICATION_SCHEDULE_TIME_TICKS.Get(), 0) << text;
        EXPECT_EQ(P::NOTIFICATION_SCHEDULE_TIME_TICKS.Get(55), 55) << text;
    }
    prefs->SetString("skin", "5");  // a text where an integer belongs reads as absent
    EXPECT_EQ(P::GUEST_SKIN.Get(3), 3);
    prefs->SetInt("skin", 1LL << 40);  // out of the 32-bit range: absent too
    EXPECT_EQ(P::GUEST_SKIN.Get(3), 3);
}

TEST_F(PrefsFixture, PrerollCountIsMaskedOnDisk) {
    bool sawMask = false;
    // The stored number is 5 plus a multiple of 37 that varies between writes, for example 5 + 37
    // * 2 = 79, and 79 % 37 gives 5 back. A multiple of zero is allowed, so one write may store a
    // plain 5; only the whole run has to show a masked value.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(P::PREROLL_SHOW_COUNT.Set(5));
        EXPECT_EQ(P::PREROLL_SHOW_COUNT.Get(), 5);
        const auto raw = prefs->GetInt("a863rqfd83");
        ASSERT_TRUE(raw);
        EXPECT_EQ(*raw % 37, 5);
        EXPECT_LE(*raw, 5 + 37 * 65534);
        sawMask = sawMask || *raw != 5;
    }
    EXPECT_TRUE(sawMask);
}

TEST_F(PrefsFixture, RefreshTokenLivesOnlyInTheSecretStore) {
    const std::string token = "eyJhbGciOi.secret-refresh-token.sig";
    ASSERT_TRUE(P::REFRESH_TOKEN.Set(token));
    EXPECT_EQ(P::REFRESH_TOKEN.Get(), token);
    EXPECT_FALSE(prefs->Has("refresh_token"));
    prefs.reset();  // close so the WAL is folded into the file
    std::ifstream in(dir / PreferenceStore::FILE_NAME, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str().find("secret-refresh-token"), std::string::npos);

    // Logout writes empty text; the key stays present and the next start finds no token.
    prefs = PreferenceStore::Open(dir / PreferenceStore::FILE_NAME);
    // The store bound by the fixture was destroyed above, so the keys must be pointed at the new
    // one before the next access.
    ZQPrefsStorage::Bind(*prefs, secrets);
    ASSERT_TRUE(P::REFRESH_TOKEN.Set(""));
    // A second store on the same file sees only what has reached the disk, so this proves that Set
    // wrote it through.
    FileSecretStore reopened(dir / FileSecretStore::FILE_NAME);
    EXPECT_EQ(reopened.Get("refresh_token"), "");
    ZQPrefsStorage::Bind(*prefs, reopened);
    EXPECT_TRUE(P::REFRESH_TOKEN.Get().empty());
}

TEST(ZQPrefsStorageUnbound, ReadsDefaultsAndRefusesWrites) {
    // Runs without the fixture and unbinds explicitly, so the result does not depend on earlier
    // tests. Writes must report failure rather than seem to succeed.
    ZQPrefsStorage::Unbind();
    EXPECT_TRUE(ZQPrefsStorage::SHOW_PLAYER_NAMES.Get(true));
    EXPECT_EQ(ZQPrefsStorage::REFRESH_TOKEN.Get(), "");
    EXPECT_FALSE(ZQPrefsStorage::GUEST_SKIN.Set(3));
    EXPECT_FALSE(ZQPrefsStorage::REFRESH_TOKEN.Set("x"));
}

}  // namespace
}  // namespace zq
