#pragma once
// Preferences on a fresh temporary folder, bound for the test's duration.
#include <memory>

#include <gtest/gtest.h>

#include "runtime/FileSecretStore.h"
#include "runtime/PreferenceStore.h"
#include "shell/ZQPrefsStorage.h"
#include "tests/support/TempDir.h"

namespace zq::test {

struct PrefsFixture : ::testing::Test {
    TempDir dir;
    std::unique_ptr<PreferenceStore> prefs = PreferenceStore::Open(dir / PreferenceStore::FILE_NAME);
    FileSecretStore secrets{dir / FileSecretStore::FILE_NAME};

    void SetUp() override { ZQPrefsStorage::Bind(*prefs, secrets); }
    void TearDown() override { ZQPrefsStorage::Unbind(); }
};

}  // namespace zq::test
