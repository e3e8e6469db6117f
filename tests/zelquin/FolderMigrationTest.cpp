#include "app/zelquin/FolderMigration.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/TempDir.h"

namespace zq {
namespace {

namespace fs = std::filesystem;

// A player updating from the single-folder layout keeps the texture cache, crash reports and
// analytics: they move to the cache and state folders on the first start, and only once.
TEST(FolderMigration, MovesTheOldLayoutOnceAndLeavesOneFolderAlone) {
    test::TempDir dir;
    const Paths paths("zelquin", dir / "data", dir / "config", dir / "cache", dir / "state");
    paths.EnsureDataDir();
    fs::create_directories(dir / "data/download_assets");
    std::ofstream(dir / "data/download_assets/skin.png") << "png";
    std::ofstream(dir / "data/assets_registry.json") << "{}";
    fs::create_directories(dir / "data/crash-reports");
    std::ofstream(dir / "data/crash-reports/crash-1.txt") << "report";
    std::ofstream(dir / "data/analytics.jsonl") << "{}\n";
    std::ofstream(dir / "data/prefs.sqlite") << "prefs";  // stays: preferences are data

    FolderMigration::Run(paths);
    for (const char* moved : {"cache/download_assets/skin.png", "cache/assets_registry.json", "state/crash-reports/crash-1.txt",
                              "state/analytics.jsonl"})
        EXPECT_TRUE(fs::exists(dir / moved)) << moved;
    for (const char* gone : {"data/download_assets", "data/assets_registry.json", "data/crash-reports", "data/analytics.jsonl"})
        EXPECT_FALSE(fs::exists(dir / gone)) << gone;
    EXPECT_TRUE(fs::exists(dir / "data/prefs.sqlite"));
    EXPECT_TRUE(Paths::MoveOnce(FolderMigration::Moves(paths)).empty());  // the second start moves nothing

    EXPECT_TRUE(FolderMigration::Moves(Paths::FromEnvironment("zelquin", (dir / "one").string())).empty());
}

}  // namespace
}  // namespace zq
