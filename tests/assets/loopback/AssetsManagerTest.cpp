/*
 * Checks how an assets manager loads, keeps, replaces and drops a catalogue, with real HTTP over
 * loopback and a virtual clock. A test publishes a revision number, a registry and textures
 * through Site (or sets them as routes on a raw server), calls Reload, and runs frames until the
 * callbacks collected in Calls report an outcome. The rules that depend on time, a quiet period
 * after a load and a limit on a stuck loader, are reached by advancing the clock rather than by
 * waiting. Cached file names derive from the download URL, so tests that compare files across two
 * catalogues need the server's address to stay the same.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <regex>

#include "assets/AssetsManager.h"
#include "common/CatalogueFixtures.h"
#include "common/Loopback.h"
#include "runtime/gfx/Texture.h"
#include "server/PracticeServer.h"
#include "tests/support/PracticeServerFixture.h"

namespace zq {
namespace {

namespace fs = std::filesystem;

// Counts outcomes instead of storing a flag, so that a callback fired twice shows up as 2. The
// returned callbacks hold a pointer to this object: it must stay where it is for as long as one of
// them can still run.
struct Calls {
    int success = 0, error = 0;
    std::string lastError;
    AssetsManager::OnSuccess OnSuccess() {
        return [this] { ++success; };
    }
    AssetsManager::OnError OnError() {
        return [this](const std::string& e) {
            ++error;
            lastError = e;
        };
    }
    // Waiting on the sum ends the wait on failure too, so a failed load shows its lastError at
    // once instead of running into the wall-clock limit.
    int Total() const { return success + error; }
};

// A test catalogue on the practice resource server; restartable on the same port so that the
// download URLs (and with them the cache file names) stay the same.
struct Site {
    // Declared before the server so that it is destroyed after it: the folder outlives the server
    // that reads from it.
    test::TempDir root;
    std::optional<test::PracticeServerFixture> server;

    // Replaces the whole published catalogue. The server is stopped first so that no request can
    // see a half-written folder, and the old files are removed so that a texture left out of the
    // new list is really gone.
    void Serve(int revision, const std::string& registry, const std::vector<std::string>& textures) {
        if (server) server->Stop();
        fs::remove_all(root.path());
        // The leading slash has to go: joining a path with an absolute one discards the left side,
        // so "/tex/atlas.png" would be written outside the temporary folder.
        for (const auto& t : textures) test::WriteFile(root.path() / t.substr(1), test::PngBytes(64, 64));
        test::WriteFile(root.path() / "dynamic/assets/revision.json", std::to_string(revision));
        test::WriteFile(root.path() / "dynamic/assets/registry.json", registry);
        if (server) {
            server->Restart();
        } else {
            server.emplace([&](server::PracticeServerOptions& o) { o.resourceRoot = root.path().string(); });
        }
    }
    // Serve must have run once before this, as the server does not exist until then.
    std::string Url() const { return server->ResourceUrl(); }
};

// SmallRegistryJson with one more texture that nothing uses.
std::string WithExtraTexture(int revision) {
    // The new entry goes right after the closing brace of the first one, hence its leading comma.
    // The marker must match the fixture's text exactly. If it did not, find would return npos,
    // adding the marker's 14 characters would wrap round to 13, and the entry would land silently
    // near the start of the JSON.
    std::string r = test::SmallRegistryJson(revision);
    const std::string firstEntry = "\"sha256\":\"00\"}";
    r.insert(r.find(firstEntry) + firstEntry.size(), ",\"extra\":{\"relativePath\":\"/tex/extra.png\"}");
    return r;
}

// No Reload is made here, so the address is not contacted and everything checked comes from the
// built-in registry. The ids 77 and 3 have no catalogue behind them: eyes and skin fall back to a
// default region, while a hat falls back to the shared zero region.
TEST(AssetsManagerTest, BuiltInLookBeforeAnyCatalogue) {
    test::LoopHarness h;
    test::TempDir data;
    AssetsManager m(h.scheduler, h.client, "http://127.0.0.1:1", data.path().string());
    EXPECT_FALSE(m.IsLoaded());
    EXPECT_EQ(m.GetAssetsRegistry().revision, -10000);
    const auto& eyes = *m.GetResources().GetEyesSkinById(77);
    ASSERT_EQ(eyes.size(), 1u);
    EXPECT_EQ(eyes[0]->name, "def_eyes");
    EXPECT_NE(eyes[0]->GetAtlas(), nullptr);
    EXPECT_EQ((*m.GetResources().GetWormSkinById(3).baseRegion)[0]->name, "def_skin_base");
    EXPECT_EQ((*m.GetResources().GetHatSkinById(3))[0], AssetsManager::ZERO_REGION());
    EXPECT_EQ(m.magnetRegion->w_orig, 42);
    EXPECT_FLOAT_EQ(m.flexARegion->py, -12.5f);
    EXPECT_EQ(m.velocityRegion->ps, 128);
    EXPECT_NE(m.guestAvatar.texture, nullptr);
    Texture& mini = m.GetMiniMapTexture();
    EXPECT_EQ(mini.Width(), 80);
    EXPECT_EQ(mini.GetPixel(40, 40), (Color32{0, 0, 0, 0}));
    EXPECT_EQ(m.GetMiniMapSprite().rect, Rect(0, 0, 80, 80));
    EXPECT_EQ(m.GetMiniMapSprite().texture, &mini);
}

TEST(AssetsManagerTest, HashedFileNames) {
    const std::string a = AssetsManager::AssetUrlToHashedFilename("https://cdn.example/tex/skins.png");
    EXPECT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{16}\\.png"))) << a;
    EXPECT_EQ(a, AssetsManager::AssetUrlToHashedFilename("https://cdn.example/tex/skins.png"));
    EXPECT_NE(a, AssetsManager::AssetUrlToHashedFilename("https://other.example/tex/skins.png"));
    // No extension, a query after the extension, and dots followed by slashes all fall back to
    // ".bin". The match covers the whole name, so no slash or ".." from a URL can reach the file
    // system.
    for (const char* odd : {"http://localhost/x", "https://a.example/p.png?v=2", "https://a.example/p./../../x"})
        EXPECT_TRUE(std::regex_match(AssetsManager::AssetUrlToHashedFilename(odd), std::regex("[0-9a-f]{16}\\.bin")))
            << odd;
}

TEST(AssetsManagerTest, SecondReloadWhileLoadingIsIgnoredAndTheFirstIsAdopted) {
    Site site;
    site.Serve(3, test::SmallRegistryJson(3), {"/tex/atlas.png"});
    test::LoopHarness h;
    test::TempDir data;
    AssetsManager m(h.scheduler, h.client, site.Url(), data.path().string());
    int updates = 0;
    m.AddUpdateListener([&] { ++updates; });
    Calls first, second;
    std::vector<float> progress;
    m.Reload(first.OnSuccess(), first.OnError(), [&](AssetsDataLoader::Step, float v) { progress.push_back(v); });
    const auto loader = m.CurrentLoader();
    // Ten seconds is well within the time a loader is given, so the second call meets a loader
    // that still counts as running.
    h.clock.Advance(10);
    m.Reload(second.OnSuccess(), second.OnError());
    EXPECT_EQ(second.success, 1);  // at once
    EXPECT_EQ(m.CurrentLoader(), loader);
    ASSERT_TRUE(h.RunUntil([&] { return first.Total() > 0; }));
    // The extra frames give a repeated callback or a second adoption time to show before the
    // counts are checked.
    h.RunFrames(10);
    EXPECT_EQ(first.success, 1) << first.lastError;
    EXPECT_EQ(second.Total(), 1);
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(m.IsLoaded());
    EXPECT_EQ(m.GetAssetsRegistry().revision, 3);
    EXPECT_FALSE(progress.empty());
    EXPECT_EQ(m.CurrentLoader(), nullptr);
}

TEST(AssetsManagerTest, ThrottleAfterALoadAndFailuresKeepTheData) {
    Site site;
    site.Serve(3, test::SmallRegistryJson(3), {"/tex/atlas.png"});
    test::LoopHarness h;
    test::TempDir data;
    AssetsManager m(h.scheduler, h.client, site.Url(), data.path().string());
    Calls load;
    m.Reload(load.OnSuccess(), load.OnError());
    ASSERT_TRUE(h.RunUntil([&] { return load.Total() > 0; }));
    ASSERT_EQ(load.success, 1) << load.lastError;

    // Inside the quiet period Reload answers with success straight away and starts no loader, so a
    // caller cannot tell this from a real load by the callback alone.
    h.clock.Advance(600);
    Calls early;
    m.Reload(early.OnSuccess(), early.OnError());
    EXPECT_EQ(early.success, 1);
    EXPECT_EQ(m.CurrentLoader(), nullptr);  // nothing started

    h.clock.Advance(700);  // 1300 s after the loader started
    Calls late;
    m.Reload(late.OnSuccess(), late.OnError());
    ASSERT_NE(m.CurrentLoader(), nullptr);
    ASSERT_TRUE(h.RunUntil([&] { return late.Total() > 0; }));
    EXPECT_EQ(late.success, 1);  // skipped: same revision
    EXPECT_EQ(m.GetAssetsRegistry().revision, 3);

    // A newer but broken catalogue: error, and the data in use stays whole.
    site.Serve(4, test::SmallRegistryJson(4).substr(0, 100), {"/tex/atlas.png"});
    // Moves past the quiet period again. Without this the call would report success at once and
    // the broken catalogue would not be fetched.
    h.clock.Advance(1300);
    // Taken before the failing reload, to show afterwards that the very same texture object is in
    // use, not an equal copy, and that it can still be read.
    const Texture* atlas = (*m.GetResources().GetWormSkinById(1).baseRegion)[0]->GetAtlas();
    ASSERT_NE(atlas, nullptr);
    Calls broken;
    m.Reload(broken.OnSuccess(), broken.OnError());
    ASSERT_TRUE(h.RunUntil([&] { return broken.Total() > 0; }));
    h.RunFrames(5);
    EXPECT_EQ(broken.error, 1);
    EXPECT_EQ(broken.Total(), 1);
    EXPECT_EQ(m.GetAssetsRegistry().revision, 3);
    EXPECT_EQ((*m.GetResources().GetWormSkinById(1).baseRegion)[0]->GetAtlas(), atlas);
    EXPECT_EQ(atlas->Width(), 64);
}

TEST(AssetsManagerTest, StuckLoaderTimesOutAndItsLateOutcomeIsIgnored) {
    test::RawHttpServer raw;
    // Announces five body bytes, sends two and then holds the connection open, so the loader hangs
    // on its very first file.
    raw.Set("/dynamic/assets/revision.json", {200, "12345", "application/json", 2, true});  // stalls
    test::LoopHarness h;
    test::TempDir data;
    AssetsManager m(h.scheduler, h.client, raw.BaseUrl(), data.path().string());
    Calls stuck;
    m.Reload(stuck.OnSuccess(), stuck.OnError());
    // The request must have reached the server before the routes change below, or the old loader
    // would get the healthy reply and not be stuck at all.
    ASSERT_TRUE(h.RunUntil([&] { return raw.Requests("/dynamic/assets/revision.json") > 0; }));
    const auto old = m.CurrentLoader();

    // At 299 s the loader still counts as running and the call is ignored; at 301 s, further down,
    // it is replaced. The limit lies between the two.
    h.clock.Advance(299);
    Calls patient;
    m.Reload(patient.OnSuccess(), patient.OnError());
    EXPECT_EQ(patient.success, 1);
    EXPECT_EQ(m.CurrentLoader(), old);

    // The catalogue becomes healthy; the stuck connection is still open.
    raw.Set("/dynamic/assets/revision.json", {200, "4"});
    raw.Set("/dynamic/assets/registry.json", {200, test::SmallRegistryJson(4)});
    raw.Set("/tex/atlas.png", {200, test::PngBytes(64, 64)});
    h.clock.Advance(2);  // 301 s after the start
    Calls fresh;
    m.Reload(fresh.OnSuccess(), fresh.OnError());
    EXPECT_NE(m.CurrentLoader(), old);
    raw.Release();  // the old request now ends (with a cut body)
    // Waits for the old loader as well: only once it has ended does a count of zero for its
    // callbacks prove that its outcome was dropped.
    ASSERT_TRUE(h.RunUntil([&] { return fresh.Total() > 0 && old->IsDone(); }));
    h.RunFrames(10);
    EXPECT_EQ(fresh.success, 1) << fresh.lastError;
    EXPECT_EQ(stuck.Total(), 0);  // the abandoned loader reports to nobody
    EXPECT_EQ(m.GetAssetsRegistry().revision, 4);
}

TEST(AssetsManagerTest, AdoptionPrunesFilesTheNewCatalogueNoLongerNames) {
    Site site;
    site.Serve(3, WithExtraTexture(3), {"/tex/atlas.png", "/tex/extra.png"});
    test::LoopHarness h;
    test::TempDir data;
    AssetsManager m(h.scheduler, h.client, site.Url(), data.path().string());
    Calls first;
    m.Reload(first.OnSuccess(), first.OnError());
    ASSERT_TRUE(h.RunUntil([&] { return first.Total() > 0; }));
    ASSERT_EQ(first.success, 1) << first.lastError;
    const fs::path dir = m.CacheDir();
    const fs::path atlas = AssetsManager::LocalAssetPath(dir.string(), site.Url() + "/tex/atlas.png");
    const fs::path extra = AssetsManager::LocalAssetPath(dir.string(), site.Url() + "/tex/extra.png");
    ASSERT_TRUE(fs::exists(atlas));
    ASSERT_TRUE(fs::exists(extra));
    // A file that no catalogue ever named, and below it one in a subfolder, to show how far
    // pruning reaches.
    test::WriteFile(dir / "stray.tmp", "x");
    fs::create_directories(dir / "sub");
    test::WriteFile(dir / "sub" / "kept", "x");

    site.Serve(4, test::SmallRegistryJson(4), {"/tex/atlas.png"});
    h.clock.Advance(1300);
    Calls second;
    m.Reload(second.OnSuccess(), second.OnError());
    ASSERT_TRUE(h.RunUntil([&] { return second.Total() > 0; }));
    ASSERT_EQ(second.success, 1) << second.lastError;
    EXPECT_EQ(m.GetAssetsRegistry().revision, 4);
    EXPECT_TRUE(fs::exists(atlas));
    EXPECT_FALSE(fs::exists(extra));
    EXPECT_FALSE(fs::exists(dir / "stray.tmp"));
    EXPECT_TRUE(fs::exists(dir / "sub" / "kept"));  // subdirectories are not entered
    // The two are extra.png, named only by revision 3, and stray.tmp. The atlas survives because
    // the restarted server keeps its port, so its URL gives the same file name.
    EXPECT_EQ(m.LastPrunedCount(), 2);
}

// A warm start: the next manager on the same data folder starts with the adopted catalogue, and
// its reload only finds it current. Without every texture cached whole there is no shortcut.
TEST(AssetsManagerTest, TheNextStartBeginsWithTheKeptCatalogue) {
    Site site;
    site.Serve(3, test::SmallRegistryJson(3), {"/tex/atlas.png"});
    test::LoopHarness h;
    test::TempDir data;
    {
        // Lives in its own scope so that it is gone before the next manager starts, which then has
        // only the files on disk to work from.
        AssetsManager first(h.scheduler, h.client, site.Url(), data.path().string());
        EXPECT_FALSE(first.RestoreCached());  // nothing kept yet
        Calls load;
        first.Reload(load.OnSuccess(), load.OnError());
        ASSERT_TRUE(h.RunUntil([&] { return load.Total() > 0; }));
        ASSERT_EQ(load.success, 1) << load.lastError;
    }
    AssetsManager next(h.scheduler, h.client, site.Url(), data.path().string());
    int updates = 0;
    next.AddUpdateListener([&] { ++updates; });
    // No frame runs between this call and the checks, so the restore, its update notice included,
    // is complete when it returns.
    ASSERT_TRUE(next.RestoreCached());
    EXPECT_TRUE(next.IsLoaded());
    EXPECT_EQ(next.GetAssetsRegistry().revision, 3);
    EXPECT_EQ(updates, 1);
    EXPECT_NE((*next.GetResources().GetWormSkinById(1).baseRegion)[0]->GetAtlas(), nullptr);
    Calls check;
    // The clock is not advanced first: a restored catalogue does not start the quiet period, and a
    // loader really runs to compare revisions.
    next.Reload(check.OnSuccess(), check.OnError());
    ASSERT_TRUE(h.RunUntil([&] { return check.Total() > 0; }));
    EXPECT_EQ(check.success, 1);
    EXPECT_EQ(next.GetAssetsRegistry().revision, 3);
    EXPECT_EQ(next.CurrentLoader()->GetCacheStats().textures, 0) << "skipped after the revision";

    const std::string atlas = AssetsManager::LocalAssetPath(next.CacheDir(), site.Url() + "/tex/atlas.png");
    const struct {
        const char* change;
        std::function<void()> apply;
    } broken[] = {
        {"another resource server", [] {}},
        {"a truncated texture", [&] { test::WriteFile(atlas, "png?"); }},
        {"a missing texture", [&] { fs::remove(atlas); }},
    };
    // The order matters, as damage to the atlas carries over to later cases. The other-server case
    // comes first, while the cache is still whole, so that the address alone makes it fail.
    for (const auto& b : broken) {
        b.apply();
        // The host is picked by the label's text. Rewording that label in the table alone would
        // restore from the right server with an intact cache, and the case would fail.
        const std::string host = std::string(b.change) == "another resource server" ? "http://127.0.0.1:1" : site.Url();
        AssetsManager cold(h.scheduler, h.client, host, data.path().string());
        EXPECT_FALSE(cold.RestoreCached()) << b.change;
        EXPECT_FALSE(cold.IsLoaded()) << b.change;
    }
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// Unlike the stuck loader above, the replaced one here finishes with a usable catalogue, which
// must still be dropped. With 25 regions the resolving takes ticks of 10, 10 and 5, which leaves
// room to replace the loader midway.
TEST(AssetsManagerLateSuccessTest, AReplacedLoaderThatStillSucceedsIsNotAdopted) {
    Site site;
    site.Serve(3, test::SmallRegistryJson(3, 25), {"/tex/atlas.png"});
    test::LoopHarness h;
    test::TempDir data;
    AssetsManager m(h.scheduler, h.client, site.Url(), data.path().string());
    int updates = 0;
    m.AddUpdateListener([&] { ++updates; });
    m.SetResolveSlice({});  // a tick after every ten regions: 25 resolve over three ticks
    Calls first;
    bool resolving = false;
    m.Reload(first.OnSuccess(), first.OnError(),
             [&](AssetsDataLoader::Step s, float) { resolving |= s == AssetsDataLoader::Step::RESOLVE_REGIONS; });
    // Region resolution runs to its end even when interrupted; replace the loader while it runs.
    ASSERT_TRUE(h.RunUntil([&] { return resolving; }));
    const auto old = m.CurrentLoader();
    // Guards the test itself: had the loader already finished, it would have been adopted normally
    // and nothing would have been replaced.
    ASSERT_FALSE(old->IsDone());
    h.clock.Advance(301);
    Calls second;
    m.Reload(second.OnSuccess(), second.OnError());
    ASSERT_NE(m.CurrentLoader(), old);
    ASSERT_TRUE(h.RunUntil([&] { return old->IsDone() && second.Total() > 0; }));
    h.RunFrames(10);
    EXPECT_EQ(first.Total(), 0);  // its late success went nowhere
    EXPECT_EQ(second.success, 1) << second.lastError;
    // This count is what tells the loaders apart. Both carry revision 3, so the revision check
    // below would pass even if the old one had been adopted too.
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(m.GetAssetsRegistry().revision, 3);
    EXPECT_NE((*m.GetResources().GetWormSkinById(1).baseRegion)[0]->GetAtlas(), nullptr);
}

}  // namespace
}  // namespace zq
