#pragma once
// Preferences and secrets on a fresh temporary folder, bound to the app's preference keys while
// it lives, so that no test reads or writes another's (or the player's) settings.
#include <memory>

#include <gtest/gtest.h>

#include "runtime/FileSecretStore.h"
#include "runtime/PreferenceStore.h"
#include "shell/ZQPrefsStorage.h"
#include "tests/support/TempDir.h"

namespace zq::test {

struct TempPrefs {
    TempDir dir;
    std::unique_ptr<PreferenceStore> prefs = PreferenceStore::Open(dir / PreferenceStore::FILE_NAME);
    FileSecretStore secrets{dir / FileSecretStore::FILE_NAME};

    TempPrefs() { ZQPrefsStorage::Bind(*prefs, secrets); }
    ~TempPrefs() { ZQPrefsStorage::Unbind(); }
    TempPrefs(const TempPrefs&) = delete;
    TempPrefs& operator=(const TempPrefs&) = delete;
};

// The same around each test of a TEST_F suite.
struct PrefsFixture : ::testing::Test, TempPrefs {};

}  // namespace zq::test
