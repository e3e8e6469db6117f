/*
 * Runs the asset loader against real HTTP servers on loopback and checks that each run ends in
 * exactly one outcome: success, skipped, error or interrupted. Most tests write a small catalogue
 * to a temporary root, serve it, start a loader on a separate data directory and run frames until
 * a callback has filled an Outcomes. They then look at the cache counters, the progress reports
 * and the files on disk. The raw server takes over where a reply must stall, break off or fail.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "assets/AssetsDataLoader.h"
#include "assets/AssetsManager.h"
#include "common/CatalogueFixtures.h"
#include "common/Loopback.h"
#include "server/PracticeServer.h"
#include "tests/support/PracticeServerFixture.h"

namespace zq {
namespace {

namespace fs = std::filesystem;
using Step = AssetsDataLoader::Step;

// The loader's callbacks write into this through a reference, so it must outlive the load. All
// four counters are kept apart so that a second outcome of any kind shows in Total().
struct Outcomes {
    int success = 0, skipped = 0, error = 0, interrupted = 0;
    std::string lastError;
    std::optional<AssetsData> data;
    std::vector<std::pair<Step, float>> progress;
    int Total() const { return success + skipped + error + interrupted; }
    int ProgressOf(Step s) const {
        int n = 0;
        for (const auto& p : progress) n += p.first == s;
        return n;
    }
};

// The argument present is the revision the caller already has; a load is skipped when the served
// one equals it. Several tests drop the returned pointer right after Start() and still get their
// outcome, so a running loader does not depend on the caller holding it.
std::shared_ptr<AssetsDataLoader> MakeLoader(test::LoopHarness& h, const std::string& base, const fs::path& dataDir,
                                             std::int32_t present, Outcomes& out) {
    auto l = AssetsDataLoader::Create(h.scheduler, h.client, base, dataDir.string(), present);
    l->SetOnSuccessCallback([&out](const AssetsData& d) {
        ++out.success;
        // The callback gets only a reference, so a copy is kept for the checks made after the
        // load.
        out.data.emplace(d);
    });
    l->SetOnSkippedCallback([&out] { ++out.skipped; });
    l->SetOnErrorCallback([&out](const std::string& e) {
        ++out.error;
        out.lastError = e;
    });
    l->SetOnInterruptedCallback([&out] { ++out.interrupted; });
    l->SetProgressListener([&out](Step s, float v) { out.progress.emplace_back(s, v); });
    return l;
}

// A test catalogue served by the practice resource server from its own root.
struct CatalogueSite {
    // Declared before the server, so the server is destroyed first, while the directory it serves
    // still exists.
    test::TempDir root;
    std::optional<test::PracticeServerFixture> server;

    // The leading slash is cut off because joining a path with an absolute one drops the left
    // side: root / "/tex/a.png" would be just "/tex/a.png".
    void Write(const std::string& urlPath, const std::string& bytes) { test::WriteFile(root.path() / urlPath.substr(1), bytes); }
    // The revision is given apart from the registry text, which holds its own, so a test can make
    // the two disagree.
    void Catalogue(int revisionJson, const std::string& registry) {
        Write("/dynamic/assets/revision.json", std::to_string(revisionJson));
        Write("/dynamic/assets/registry.json", registry);
    }
    // Call it again after every restart and use the new URL: with port 0 there is no promise of
    // the same port.
    std::string Start(int port = 0) {
        server.emplace([&](server::PracticeServerOptions& o) {
            o.resourcePort = port;
            o.resourceRoot = root.path().string();
        });
        return server->ResourceUrl();
    }
};

// Runs one loader to its outcome, then a few more frames to catch any second outcome.
void RunToEnd(test::LoopHarness& h, const Outcomes& out) {
    // A failed ASSERT leaves only this helper, not the calling test, so callers still check which
    // outcome they got before using its data.
    ASSERT_TRUE(h.RunUntil([&] { return out.Total() > 0; }));
    h.RunFrames(10);
    EXPECT_EQ(out.Total(), 1);
}

TEST(AssetsDataLoaderTest, ColdThenWarmLoadOfThePracticeCatalogue) {
    test::PracticeServerFixture practice;
    test::TempDir data;
    test::LoopHarness h;

    Outcomes cold;
    // The empty revision stands for having no catalogue yet, so this load cannot be skipped.
    auto l1 = MakeLoader(h, practice.ResourceUrl(), data.path(), AssetsRegistry::EMPTY_REVISION, cold);
    l1->Start();
    RunToEnd(h, cold);
    ASSERT_EQ(cold.success, 1) << cold.lastError;
    EXPECT_GT(cold.data->GetRevision(), 0);
    const auto& stats = l1->GetCacheStats();
    EXPECT_GT(stats.textures, 0);
    // The data directory starts empty, so every texture has to come from the server.
    EXPECT_EQ(stats.downloaded, stats.textures);
    EXPECT_EQ(cold.data->GetResources().TextureCount(), static_cast<std::size_t>(stats.textures));
    // Progress runs through every step in order and never goes back.
    float last = -1;
    int lastStep = -1;
    for (const auto& [step, value] : cold.progress) {
        EXPECT_GE(value, last);
        EXPECT_GE(static_cast<int>(step), lastStep);
        last = value;
        lastStep = static_cast<int>(step);
    }
    // (Download progress appears only while a file is still in flight, which on loopback it may
    // never be at a tick.)
    EXPECT_GT(cold.ProgressOf(Step::LOAD_ASSETS), 0);
    EXPECT_LE(last, 1.0f);

    Outcomes warm;
    // Same data directory, but again the empty revision: with the real one the load would be
    // skipped and the cache never tried.
    auto l2 = MakeLoader(h, practice.ResourceUrl(), data.path(), AssetsRegistry::EMPTY_REVISION, warm);
    // Loaders are numbered in the order they are created, one apart.
    EXPECT_EQ(l2->Number(), l1->Number() + 1);
    l2->Start();
    RunToEnd(h, warm);
    ASSERT_EQ(warm.success, 1) << warm.lastError;
    EXPECT_EQ(l2->GetCacheStats().reused, stats.textures);
    EXPECT_EQ(l2->GetCacheStats().downloaded, 0);
    EXPECT_EQ(warm.ProgressOf(Step::DOWNLOAD_ASSETS), 0);
    // Both loads hold resources of their own, so each is disposed.
    cold.data->GetResources().Dispose();
    warm.data->GetResources().Dispose();
}

TEST(AssetsDataLoaderTest, SkipsOnRevisionAndAfterTheRegistry) {
    CatalogueSite site;
    site.Write("/tex/atlas.png", test::PngBytes(64, 64));
    site.Catalogue(5, test::SmallRegistryJson(5));
    const std::string base = site.Start();
    test::TempDir data;
    test::LoopHarness h;

    Outcomes same;
    // Revision 5 is both present and served, so revision.json alone settles it.
    MakeLoader(h, base, data.path(), 5, same)->Start();
    RunToEnd(h, same);
    EXPECT_EQ(same.skipped, 1);
    EXPECT_EQ(same.ProgressOf(Step::FETCH_REGISTRY), 0);  // the registry was never fetched

    // The server is stopped before its files change, so the second load meets only the new
    // catalogue.
    site.server.reset();
    site.Catalogue(6, test::SmallRegistryJson(5));  // revision.json ahead of the registry
    const std::string base2 = site.Start();
    Outcomes behind;
    // Here 6 differs from the present 5, so the registry is fetched; it says 5 itself, and the
    // load is skipped at that second check.
    MakeLoader(h, base2, data.path(), 5, behind)->Start();
    RunToEnd(h, behind);
    EXPECT_EQ(behind.skipped, 1);
    EXPECT_GT(behind.ProgressOf(Step::FETCH_REGISTRY), 0);
    EXPECT_EQ(behind.ProgressOf(Step::DOWNLOAD_ASSETS), 0);
    // Both loads used this data directory, so neither skip got as far as creating the cache.
    EXPECT_FALSE(fs::exists(data.path() / "download_assets"));
}

TEST(AssetsDataLoaderTest, RegionProgressEveryTenRegions) {
    CatalogueSite site;
    site.Write("/tex/atlas.png", test::PngBytes(64, 64));
    // 25 is no multiple of ten, which shows that the end of the list brings no report of its own:
    // only regions 10 and 20 do.
    site.Catalogue(9, test::SmallRegistryJson(9, 25));
    const std::string base = site.Start();
    test::TempDir data;
    test::LoopHarness h;
    Outcomes out;
    MakeLoader(h, base, data.path(), 1, out)->Start();
    RunToEnd(h, out);
    ASSERT_EQ(out.success, 1) << out.lastError;
    std::vector<float> resolve;
    for (const auto& [step, v] : out.progress)
        if (step == Step::RESOLVE_REGIONS) resolve.push_back(v);
    ASSERT_EQ(resolve.size(), 2u);
    // The step's own progress is 10 / 25 = 0.4 and then 0.8; the listener receives these mapped
    // onto the whole load.
    EXPECT_FLOAT_EQ(resolve[0], AssetsDataLoader::ToGlobalProgress(Step::RESOLVE_REGIONS, 10.0f / 25));
    EXPECT_FLOAT_EQ(resolve[1], AssetsDataLoader::ToGlobalProgress(Step::RESOLVE_REGIONS, 20.0f / 25));
    // At zero progress of its own, the download step already stands at 11/91, about 0.12, of the
    // whole.
    EXPECT_FLOAT_EQ(AssetsDataLoader::ToGlobalProgress(Step::DOWNLOAD_ASSETS, 0), 11.0f / 91);
    EXPECT_EQ(out.data->GetResources().RegionCount(), 25u);
    out.data->GetResources().Dispose();
}

TEST(AssetsDataLoaderTest, CacheValidationBySize) {
    const std::string png = test::PngBytes(64, 64);
    const std::string otherPng = test::PngBytes(64, 64, {1, 2, 3, 255});
    // The checks below tell the cached picture from the served one by its bytes, so the two must
    // differ.
    ASSERT_NE(png, otherPng);
    test::LoopHarness h;
    for (bool sizeGiven : {false, true}) {
        CatalogueSite site;
        site.Write("/tex/atlas.png", png);
        // A size of 0 means the registry gives none, and the loader then has nothing to compare a
        // cached file with.
        site.Catalogue(3, test::SmallRegistryJson(3, 6, "/tex/atlas.png", sizeGiven ? std::int64_t(png.size()) : 0));
        const std::string base = site.Start();
        test::TempDir data;
        // The cache file's name is derived from the full URL, port included, so it can only be
        // worked out once the server runs.
        const auto cached =
            fs::path(AssetsManager::LocalAssetPath((data.path() / "download_assets").string(), base + "/tex/atlas.png"));
        // The extra byte at the end does not stop the picture from decoding, so the pass without a
        // size can still succeed with this file.
        test::WriteFile(cached, otherPng + "x");  // a different length than the registry's size
        Outcomes out;
        auto l = MakeLoader(h, base, data.path(), 1, out);
        l->Start();
        RunToEnd(h, out);
        ASSERT_EQ(out.success, 1) << out.lastError;
        if (sizeGiven) {
            EXPECT_EQ(l->GetCacheStats().downloaded, 1);  // wrong length: fetched again
            EXPECT_EQ(test::ReadFile(cached), png);
        } else {
            EXPECT_EQ(l->GetCacheStats().reused, 1);  // no size to check: used as it is
            EXPECT_EQ(test::ReadFile(cached), otherPng + "x");
        }
        out.data->GetResources().Dispose();
    }
}

TEST(AssetsDataLoaderTest, CachedFileThatDoesNotDecodeIsFetchedAgainOnce) {
    const std::string png = test::PngBytes(64, 64);
    test::LoopHarness h;
    for (bool serverFixed : {true, false}) {
        SCOPED_TRACE(serverFixed ? "server serves a good file" : "server still serves garbage");
        CatalogueSite site;
        // In the second pass the fresh download is as broken as the cached file, so fetching again
        // cannot help.
        site.Write("/tex/atlas.png", serverFixed ? png : "still not a picture");
        site.Catalogue(3, test::SmallRegistryJson(3, 6, "/tex/atlas.png", 0));  // no size to check
        const std::string base = site.Start();
        test::TempDir data;
        const auto cached =
            fs::path(AssetsManager::LocalAssetPath((data.path() / "download_assets").string(), base + "/tex/atlas.png"));
        // With no size in the registry this file passes as reusable, and only decoding it shows
        // that it is broken.
        test::WriteFile(cached, "a broken earlier download");
        Outcomes out;
        auto l = MakeLoader(h, base, data.path(), 1, out);
        l->Start();
        RunToEnd(h, out);
        if (serverFixed) {
            ASSERT_EQ(out.success, 1) << out.lastError;
            EXPECT_EQ(l->GetCacheStats().downloaded, 1);
            EXPECT_EQ(test::ReadFile(cached), png);
            out.data->GetResources().Dispose();
        } else {
            // Tried once more, then an error; nothing bad is left to be reused next time.
            EXPECT_EQ(out.error, 1);
            // One download, not more: a file that fails to decode after being fetched again ends
            // the load rather than starting another round.
            EXPECT_EQ(l->GetCacheStats().downloaded, 1);
            EXPECT_FALSE(fs::exists(cached));
        }
    }
}

TEST(AssetsDataLoaderTest, BadCataloguesEndInOneErrorOutcome) {
    const std::string png = test::PngBytes(64, 64);
    const std::string good = test::SmallRegistryJson(3);
    // Replaces the first match in a copy of the good registry. The text to replace must occur in
    // it, or replace throws, so a change to the fixture's wording shows up here.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        return s.replace(s.find(from), from.size(), to);
    };
    // Each case breaks one thing and names a piece of the error it must cause. The two size cases
    // differ in direction: with 12345 the file arrives whole but is too short, while with 100 the
    // body outgrows the limit. The corrupt image has no size given, so it gets as far as decoding.
    struct Case {
        const char* name;
        std::string revisionJson;
        std::string registry;
        std::string texture;  // served at /tex/atlas.png; empty: not served (404)
        const char* expected;
    } cases[] = {
        {"malformed revision", "seven", good, png, "revision.json"},
        {"malformed registry", "3", good.substr(0, good.size() / 2), png, "registry.json"},
        {"dangling texture", "3", with(R"("r5":{"texture":"atlas")", R"("r5":{"texture":"ghost")"), png, "ghost"},
        {"dangling colour", "3", with(R"("prime":"half")", R"("prime":"ghost")"), png, "ghost"},
        {"missing texture file", "3", good, "", "http code 404"},
        {"wrong size", "3", test::SmallRegistryJson(3, 6, "/tex/atlas.png", 12345), png, "File size does not match"},
        {"corrupt image", "3", good, "this is not a picture", "Unable to load texture"},
        {"body past the registry size", "3", test::SmallRegistryJson(3, 6, "/tex/atlas.png", 100), png,
         "larger than 100 bytes"},
        {"path leaves the base URL", "3", with(R"("relativePath":"/tex/atlas.png")", R"("relativePath":"@evil.example/a.png")"),
         png, "relativePath"},
    };
    test::LoopHarness h;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueSite site;
        // Leaving the file out is what makes the server answer 404.
        if (!c.texture.empty()) site.Write("/tex/atlas.png", c.texture);
        // Written directly because Catalogue() takes the revision as a number and could not
        // produce "seven".
        site.Write("/dynamic/assets/revision.json", c.revisionJson);
        site.Write("/dynamic/assets/registry.json", c.registry);
        const std::string base = site.Start();
        // A new directory for each case, so that no picture cached by an earlier one hides the
        // error.
        test::TempDir data;
        Outcomes out;
        MakeLoader(h, base, data.path(), 1, out)->Start();
        RunToEnd(h, out);
        EXPECT_EQ(out.error, 1);
        EXPECT_NE(out.lastError.find(c.expected), std::string::npos) << out.lastError;
    }
}

TEST(AssetsDataLoaderTest, CacheNeverWritesOutsideItsDirectory) {
    CatalogueSite site;
    const std::string png = test::PngBytes(64, 64);
    // The server maps ".." away; the client must not let the path steer its own file name.
    site.Write("/tex/a.png", png);
    // The query holds slashes and parent steps. A file name taken from the end of this URL as it
    // stands would leave the cache directory.
    site.Catalogue(3, test::SmallRegistryJson(3, 6, "/tex/a.png?x=/../../../escape/a", 0));
    const std::string base = site.Start();
    test::TempDir data;
    test::LoopHarness h;
    Outcomes out;
    MakeLoader(h, base, data.path(), 1, out)->Start();
    RunToEnd(h, out);
    // Whatever the outcome, every file the loader made lies directly in the cache directory.
    for (const auto& e : fs::recursive_directory_iterator(data.path())) {
        if (e.is_directory()) {
            EXPECT_EQ(e.path(), data.path() / "download_assets");
            continue;
        }
        EXPECT_EQ(e.path().parent_path(), data.path() / "download_assets") << e.path();
        EXPECT_EQ(e.path().extension(), ".bin");
    }
    // Also looks beside the data directory, where a path climbing out of it could have ended up.
    EXPECT_FALSE(fs::exists(data.path().parent_path() / "escape"));
    // Success is not required here, so there may be no resources to dispose.
    if (out.data) out.data->GetResources().Dispose();
}

TEST(AssetsDataLoaderTest, InterruptDuringADownloadKeepsFinishedFiles) {
    test::RawHttpServer raw;
    const std::string png = test::PngBytes(64, 64);
    std::string registry = test::SmallRegistryJson(4, 6, "/tex/first.png", std::int64_t(png.size()));
    // A second texture whose download stalls half-way.
    const std::string firstEntry = "\"sha256\":\"00\"}";
    registry.insert(registry.find(firstEntry) + firstEntry.size(),
                    ",\"slow\":{\"relativePath\":\"/tex/slow.png\",\"fileSize\":" + std::to_string(png.size()) + "}");
    raw.Set("/dynamic/assets/revision.json", {200, "4"});
    raw.Set("/dynamic/assets/registry.json", {200, registry});
    raw.Set("/tex/first.png", {200, png});
    // Announces the full picture, sends 100 bytes and then holds the connection open.
    raw.Set("/tex/slow.png", {200, png, "image/png", 100, true});
    test::TempDir data;
    test::LoopHarness h;
    Outcomes out;
    auto l = MakeLoader(h, raw.BaseUrl(), data.path(), 1, out);
    l->Start();
    // Downloads run in document order: first.png completes, then slow.png stalls.
    ASSERT_TRUE(h.RunUntil([&] { return raw.Requests("/tex/slow.png") > 0; }));
    h.RunFrames(5);
    // Checked before interrupting: a half-received file must be neither a success nor an error
    // while the connection is open.
    EXPECT_EQ(out.Total(), 0);
    // The outcome has to come while the server still holds the connection, since Release() is
    // called only after it.
    l->Interrupt();
    RunToEnd(h, out);
    EXPECT_EQ(out.interrupted, 1);
    raw.Release();
    const fs::path dir = data.path() / "download_assets";
    const std::string first = AssetsManager::LocalAssetPath(dir.string(), raw.BaseUrl() + "/tex/first.png");
    EXPECT_EQ(test::ReadFile(first), png);
    // The interrupted download leaves nothing behind, under its name or any other.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(AssetsDataLoaderTest, CutConnectionsAndServerErrors) {
    test::RawHttpServer raw;
    const std::string png = test::PngBytes(64, 64);
    raw.Set("/dynamic/assets/revision.json", {200, "4"});
    // No size is given, so only the missing bytes against the announced Content-Length can show
    // that the picture was cut.
    raw.Set("/dynamic/assets/registry.json", {200, test::SmallRegistryJson(4, 6, "/tex/atlas.png", 0)});
    raw.Set("/tex/atlas.png", {200, png, "image/png", 50, false});  // closes after 50 bytes
    test::TempDir data;
    test::LoopHarness h;
    Outcomes cut;
    MakeLoader(h, raw.BaseUrl(), data.path(), 1, cut)->Start();
    RunToEnd(h, cut);
    EXPECT_EQ(cut.error, 1);
    EXPECT_NE(cut.lastError.find("Error while downloading asset"), std::string::npos) << cut.lastError;
    // The directory is there but empty: the 50 bytes received are not kept, so a later load cannot
    // take them for a cached file.
    EXPECT_TRUE(fs::is_empty(data.path() / "download_assets"));

    // The body is valid JSON, so the error has to come from the status. The revision is still 4
    // against a present 1, so the loader does ask for the registry.
    raw.Set("/dynamic/assets/registry.json", {500, "{\"oops\":1}"});
    Outcomes err;
    MakeLoader(h, raw.BaseUrl(), data.path(), 1, err)->Start();
    RunToEnd(h, err);
    EXPECT_EQ(err.error, 1);
    EXPECT_NE(err.lastError.find("Error while fetching registry.json , result: ProtocolError, http code 500"),
              std::string::npos)
        << err.lastError;
}

}  // namespace
}  // namespace zq
