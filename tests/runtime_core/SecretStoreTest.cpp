#include "runtime/FileSecretStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/TempDir.h"

namespace zq {
namespace {

unsigned ModeOf(const std::filesystem::path& p) {
    // Zeroed first, so if stat fails the result is 0 and a comparison with 0600 fails too.
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(FileSecretStore, StoresPrivatelyAtomicallyAndAcrossReopen) {
    test::TempDir dir;
    const auto file = dir / FileSecretStore::FILE_NAME;
    {
        FileSecretStore store(file);
        EXPECT_FALSE(store.Get("refresh_token"));
        EXPECT_TRUE(store.Set("refresh_token", "tok-1"));
        EXPECT_TRUE(store.Set("refresh_token", "tok-2"));
        EXPECT_TRUE(store.Set("other", ""));
        EXPECT_EQ(ModeOf(file), 0600u);
    }
    // Only the file itself: no temporary left behind.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries, static_cast<void>(e);
    // A leftover temporary file from one of the three writes would raise this count.
    EXPECT_EQ(entries, 1);
    FileSecretStore store(file);
    EXPECT_EQ(store.Get("refresh_token"), "tok-2");
    // An empty secret is a present value, unlike the missing key tested above.
    EXPECT_EQ(store.Get("other"), "");
}

TEST(FileSecretStore, WideModeIsNarrowedAndDamagedFileMovedAside) {
    test::TempDir dir;
    const auto file = dir / FileSecretStore::FILE_NAME;
    {
        FileSecretStore store(file);
        ASSERT_TRUE(store.Set("k", "v"));
    }
    ::chmod(file.c_str(), 0644);
    {
        FileSecretStore store(file);
        EXPECT_EQ(ModeOf(file), 0600u);
        EXPECT_EQ(store.Get("k"), "v");
    }
    // Rewriting an existing file changes its content but not its mode, so only the parsing fails
    // here.
    std::ofstream(file) << "{ not json";
    FileSecretStore store(file);
    EXPECT_FALSE(store.Get("k"));
    // Nothing is left at this path until the next Set creates the file again.
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(store.Set("k", "new"));
    EXPECT_NE(Slurp(file).find("new"), std::string::npos);
}

TEST(FileSecretStore, ReadFailureKeepsTheFileAndWritesNothingOverIt) {
    test::TempDir dir;
    const auto file = dir / FileSecretStore::FILE_NAME;
    // read() fails on this entry (EISDIR) the way it does on an I/O error; the content is kept.
    std::filesystem::create_directory(file);
    std::ofstream(file / "canary") << "x";
    FileSecretStore store(file);
    EXPECT_FALSE(store.Get("refresh_token"));
    // Since the existing content could not be read, writing now would replace secrets the store
    // does not know about. Set has to report failure instead.
    EXPECT_FALSE(store.Set("refresh_token", "new"));
    EXPECT_TRUE(std::filesystem::exists(file / "canary"));
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries, static_cast<void>(e);
    // One entry means that nothing was moved aside and no temporary file remained.
    EXPECT_EQ(entries, 1);
}

const SecretStore::KeyringNames TEST_KEYRING{"io.zq.Test", "Test"};

TEST(SecretStore, FallsBackToTheFileWithoutASecretService) {
    test::TempDir dir;
    // With the probe switched off the choice does not depend on the machine running the test.
    auto store = SecretStore::Open(dir.path(), TEST_KEYRING, /*tryKeyring=*/false);
    EXPECT_EQ(store->Kind(), "file");
    EXPECT_TRUE(store->Set("refresh_token", "abc"));
    EXPECT_TRUE(std::filesystem::exists(dir / FileSecretStore::FILE_NAME));
    // With the keyring allowed, this machine has no Secret Service: still the file, quickly.
    auto probed = SecretStore::Open(dir.path(), TEST_KEYRING);
    EXPECT_EQ(probed->Get("refresh_token"), "abc");
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// One step of keyring_for_real.sh, which runs it under a private session bus with a real
// gnome-keyring: opens the store of ZQ_KEYRING_DATA, then stores ZQ_KEYRING_VALUE ("store") or
// reads it back ("get"), and checks which store serves (ZQ_KEYRING_KIND).
TEST(KeyringForReal, Step) {
    const char* step = std::getenv("ZQ_KEYRING_STEP");
    if (!step) GTEST_SKIP() << "a step of the runtime.keyring_for_real test; it runs there under its own session bus";
    const std::string value = std::getenv("ZQ_KEYRING_VALUE") ? std::getenv("ZQ_KEYRING_VALUE") : "";
    auto store = SecretStore::Open(std::getenv("ZQ_KEYRING_DATA"), {"io.zq.Test", "Test"});
    EXPECT_EQ(store->Kind(), std::string(std::getenv("ZQ_KEYRING_KIND")));
    if (std::string(step) == "store") EXPECT_TRUE(store->Set("refresh_token", value));
    else EXPECT_EQ(store->Get("refresh_token").value_or(""), value);
}

}  // namespace
}  // namespace zq
