/*
 * Exercises a key-value store kept in an SQLite file, mostly by writing through one instance and
 * reading through a newly opened one. It covers typed values, survival of a killed process, and
 * the ways opening can go wrong. A damaged file is moved aside and replaced by an empty store,
 * while a locked or unreachable one makes the store run in memory. In that mode setters return
 * false although the value can still be read during the run.
 */
#include "runtime/PreferenceStore.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <fstream>
#include <set>

#include "tests/support/TempDir.h"

namespace zq {
namespace {

TEST(PreferenceStore, KeepsIntegersAndTextsApartAndAcrossReopen) {
    test::TempDir dir;
    const auto file = dir / PreferenceStore::FILE_NAME;
    {
        auto store = PreferenceStore::Open(file);
        ASSERT_TRUE(store->IsPersistent());
        EXPECT_FALSE(store->GetInt("n"));
        EXPECT_TRUE(store->SetInt("n", -5));
        // 2 to the power of 40 does not fit in 32 bits, so this also proves that the full 64-bit
        // range is kept.
        EXPECT_TRUE(store->SetInt("n", 1LL << 40));  // overwrite
        EXPECT_TRUE(store->SetString("s", "héllo"));
        EXPECT_TRUE(store->SetString("empty", ""));
        // Keys are data, never SQL.
        EXPECT_TRUE(store->SetString("k'); DROP TABLE prefs; --", "v"));
    }
    auto store = PreferenceStore::Open(file);
    EXPECT_EQ(store->GetInt("n"), 1LL << 40);
    EXPECT_EQ(store->GetString("s"), "héllo");
    // Each getter answers only for its own type; the stored number is not converted to text.
    EXPECT_FALSE(store->GetString("n"));  // an integer is not a text
    EXPECT_FALSE(store->GetInt("s"));
    EXPECT_EQ(store->GetString("empty"), "");  // present and empty, not absent
    EXPECT_TRUE(store->Has("empty"));
    EXPECT_EQ(store->GetString("k'); DROP TABLE prefs; --"), "v");
    EXPECT_FALSE(store->Has("missing"));
}

TEST(PreferenceStore, ValueSetBeforeSigkillSurvives) {
    test::TempDir dir;
    const auto file = dir / PreferenceStore::FILE_NAME;
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        // Opened after the fork because an SQLite connection must not be carried from a parent
        // into its child.
        auto store = PreferenceStore::Open(file);
        const bool ok = store->SetInt("counter", 42) && store->SetString("name", "survivor");
        const char answer = ok ? 'y' : 'n';
        // _exit ends the child without running destructors or the test framework's exit code a
        // second time.
        if (::write(pipeFds[1], &answer, 1) != 1) ::_exit(3);
        // The child never leaves this loop, so the store's destructor gets no chance to write
        // anything late.
        for (;;) ::pause();  // killed here, with the database still open
    }
    ::close(pipeFds[1]);
    char answer = 0;
    // Blocks until the child reports that both values are set, so the kill cannot come too early.
    // The parent has closed its own write end first; otherwise a child that died without answering
    // would leave this read waiting forever instead of returning 0.
    ASSERT_EQ(::read(pipeFds[0], &answer, 1), 1);
    ::close(pipeFds[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Tells death by signal from a normal exit such as the _exit(3) above.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(answer, 'y');

    auto store = PreferenceStore::Open(file);
    EXPECT_TRUE(store->MovedAsideFile().empty());
    EXPECT_EQ(store->GetInt("counter"), 42);
    EXPECT_EQ(store->GetString("name"), "survivor");
}

TEST(PreferenceStore, DamagedFileIsMovedAsideAndTheStoreStartsEmpty) {
    test::TempDir dir;
    const auto file = dir / PreferenceStore::FILE_NAME;
    std::ofstream(file) << "this is not a database, just some garbage bytes that fill a page......";
    auto store = PreferenceStore::Open(file);
    ASSERT_TRUE(store->IsPersistent());
    ASSERT_FALSE(store->MovedAsideFile().empty());
    EXPECT_TRUE(std::filesystem::exists(store->MovedAsideFile()));
    EXPECT_NE(store->MovedAsideFile().filename().string().find("prefs.sqlite.corrupt-"), std::string::npos);
    EXPECT_FALSE(store->GetInt("anything"));
    EXPECT_TRUE(store->SetInt("fresh", 1));
    // The replacement file is a valid database, so a second open finds the new value and moves
    // nothing aside.
    auto again = PreferenceStore::Open(file);
    EXPECT_EQ(again->GetInt("fresh"), 1);
    EXPECT_TRUE(again->MovedAsideFile().empty());
}

TEST(PreferenceStore, UnusableLocationFallsBackToMemory) {
    test::TempDir dir;
    // The folder does not exist: no file can be opened or created there.
    auto store = PreferenceStore::Open(dir / "missing-folder" / "prefs.sqlite");
    EXPECT_FALSE(store->IsPersistent());
    // Kept for the run, but reported as not stored.
    EXPECT_FALSE(store->SetInt("x", 3));
    EXPECT_EQ(store->GetInt("x"), 3);
}

TEST(PreferenceStore, LockedFileIsKeptAndTheRunGoesOnInMemory) {
    test::TempDir dir;
    const auto file = dir / PreferenceStore::FILE_NAME;
    // The temporary store is destroyed at the end of this statement, so it holds no connection
    // when the lock is taken.
    ASSERT_TRUE(PreferenceStore::Open(file)->SetString("name", "kept"));
    // Another process holds the file exclusively for the whole open.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // The UPDATE leaves the values as they are but makes the transaction a real write on the prefs
    // table.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE prefs SET value = value;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    {
        auto store = PreferenceStore::Open(file);
        EXPECT_FALSE(store->IsPersistent());
        // A lock is not damage: moving the file aside here would take the preferences away from
        // the process using them.
        EXPECT_TRUE(store->MovedAsideFile().empty());
        EXPECT_FALSE(store->SetString("name", "lost"));
    }
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    // In exclusive locking mode SQLite keeps the file lock after the commit, so closing the
    // connection is what releases it for the last open.
    sqlite3_close(other);
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        entries += e.path().filename().string().find("corrupt") != std::string::npos;
    EXPECT_EQ(entries, 0);
    EXPECT_EQ(PreferenceStore::Open(file)->GetString("name"), "kept");
}

TEST(PreferenceStore, EveryDamagedFileGetsItsOwnAsideName) {
    test::TempDir dir;
    const auto file = dir / PreferenceStore::FILE_NAME;
    std::set<std::filesystem::path> asides;
    for (int i = 0; i < 3; ++i) {
        // Overwrites the good database that the previous round created, so each round starts from
        // a damaged file.
        std::ofstream(file) << "garbage number " << i << " that is certainly not an SQLite header.......";
        auto store = PreferenceStore::Open(file);
        ASSERT_TRUE(store->IsPersistent());
        asides.insert(store->MovedAsideFile());
    }
    // A set drops duplicates, so a size of 3 means that three openings in quick succession got
    // three different names.
    EXPECT_EQ(asides.size(), 3u);
    for (const auto& aside : asides) EXPECT_TRUE(std::filesystem::exists(aside)) << aside;
}

}  // namespace
}  // namespace zq
