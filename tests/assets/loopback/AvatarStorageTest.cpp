/*
 * Exercises AvatarStorage, which keeps one holder per key, such as "this" or "leader_1", and turns
 * picture addresses into shared sprites. A request takes an empty holder to DOWNLOADING and then
 * to READY, or back to EMPTY on failure; callers that arrive meanwhile wait on the holder and are
 * answered together. AvatarSite serves good, stalling and failing pictures, and Received logs the
 * answers so that their order and the identity of the sprites can be compared.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/AvatarStorage.h"
#include "common/CatalogueFixtures.h"
#include "common/Loopback.h"
#include "runtime/gfx/Texture.h"
#include "server/AvatarPictures.h"
#include "server/PracticeServer.h"
#include "tests/support/PracticeServerFixture.h"

namespace zq {
namespace {

using Holder = AvatarStorage::Holder;

// Records what each callback received, in call order.
struct Received {
    // The number tells which request was answered. The shared_ptr keeps the sprite alive, so a
    // test about disposal has to reset its entry first.
    std::vector<std::pair<int, std::shared_ptr<Sprite>>> calls;
    AvatarStorage::Callback For(int who) {
        return [this, who](const std::shared_ptr<Sprite>& s) { calls.emplace_back(who, s); };
    }
};

// The good pictures differ in size, so a sprite shows which address it came from: 32x16 for a.png,
// 8x8 for b.png. slow.png sends 10 bytes and then waits for Release, and notapicture.png claims to
// be a PNG but cannot be decoded.
struct AvatarSite {
    test::RawHttpServer raw;
    AvatarSite() {
        raw.Set("/a.png", {200, test::PngBytes(32, 16), "image/png"});
        raw.Set("/b.png", {200, test::PngBytes(8, 8, {0, 200, 0, 255}), "image/png"});
        raw.Set("/slow.png", {200, test::PngBytes(32, 32), "image/png", 10, true});
        raw.Set("/missing.png", {404, "no", "text/plain"});
        raw.Set("/notapicture.png", {200, "this is text", "image/png"});
    }
    std::string Url(const std::string& path) const { return raw.BaseUrl() + path; }
};

TEST(AvatarStorageTest, RequestsDuringOneDownloadShareItAndArriveInOrder) {
    test::LoopHarness h;
    AvatarSite site;
    AvatarStorage storage(h.scheduler);
    Received got;
    for (int who = 0; who < 3; ++who) storage.GetAvatar("this", site.Url("/a.png"), false, got.For(who));
    // The holder exists already, so the true passed here does not make it temporary, as
    // IsTemporary() confirms below.
    EXPECT_EQ(storage.GetAvatarHolder("this", true).GetState(), Holder::State::DOWNLOADING);
    ASSERT_TRUE(h.RunUntil([&] { return got.calls.size() == 3; }));
    EXPECT_EQ(site.raw.Requests("/a.png"), 1);
    for (int who = 0; who < 3; ++who) {
        EXPECT_EQ(got.calls[who].first, who);
        EXPECT_EQ(got.calls[who].second, got.calls[0].second);
    }
    ASSERT_NE(got.calls[0].second, nullptr);
    EXPECT_EQ(got.calls[0].second->PixelSize().x, 32.0f);
    EXPECT_EQ(got.calls[0].second->PixelSize().y, 16.0f);

    // Ready: the same address is answered at once, without the network.
    const Holder& holder = storage.GetAvatarHolder("this", true);
    EXPECT_EQ(holder.GetState(), Holder::State::READY);
    EXPECT_FALSE(holder.IsTemporary());  // fixed by the first request
    storage.GetAvatar("this", site.Url("/a.png"), false, got.For(3));
    // Checked before another frame runs, so the answer must have come from inside GetAvatar.
    ASSERT_EQ(got.calls.size(), 4u);
    EXPECT_EQ(got.calls[3].second, got.calls[0].second);
    h.RunFrames(5);
    EXPECT_EQ(site.raw.Requests("/a.png"), 1);
}

// A failure is silent: the waiting callbacks are dropped, the address is cleared and the holder
// returns to EMPTY. The next request therefore downloads again, which gives two requests at the
// server for three calls, as the first two share one.
TEST(AvatarStorageTest, FailedDownloadsCallNobodyAndTheNextRequestRetries) {
    // The first path fails by its status, the second arrives with status 200 and fails in
    // decoding.
    for (const char* path : {"/missing.png", "/notapicture.png"}) {
        SCOPED_TRACE(path);
        test::LoopHarness h;
        AvatarSite site;
        AvatarStorage storage(h.scheduler);
        Received got;
        storage.GetAvatar("this", site.Url(path), false, got.For(0));
        storage.GetAvatar("this", site.Url(path), false, got.For(1));
        const Holder& holder = storage.GetAvatarHolder("this", false);
        ASSERT_TRUE(h.RunUntil([&] { return holder.GetState() == Holder::State::EMPTY; }));
        h.RunFrames(3);
        EXPECT_TRUE(got.calls.empty());
        EXPECT_EQ(holder.WaitingCount(), 0u);
        EXPECT_EQ(holder.GetUrl(), "");
        storage.GetAvatar("this", site.Url(path), false, got.For(2));
        ASSERT_TRUE(h.RunUntil([&] { return holder.GetState() == Holder::State::EMPTY; }));
        EXPECT_EQ(site.raw.Requests(path), 2);
        EXPECT_TRUE(got.calls.empty());
    }
}

// An empty address ends like a failed transfer, in EMPTY and without a callback, so callers need
// no separate case for accounts without a picture.
TEST(AvatarStorageTest, NoAddressIsAFailedDownload) {
    test::LoopHarness h;
    AvatarStorage storage(h.scheduler);
    Received got;
    storage.GetAvatar("this", "", false, got.For(0));
    const Holder& holder = storage.GetAvatarHolder("this", false);
    ASSERT_TRUE(h.RunUntil([&] { return holder.GetState() == Holder::State::EMPTY; }));
    EXPECT_TRUE(got.calls.empty());
}

// Waiting callers belong to the holder, not to a download. Caller 0 asked for slow.png but gets
// the 8x8 picture of b.png, and when slow.png ends later it must neither call anyone again nor
// change the holder's address.
TEST(AvatarStorageTest, ANewAddressSupersedesTheDownloadInFlight) {
    test::LoopHarness h;
    AvatarSite site;
    AvatarStorage storage(h.scheduler);
    Received got;
    storage.GetAvatar("this", site.Url("/slow.png"), false, got.For(0));
    // Makes sure that the first download has reached the server, so that a transfer under way is
    // superseded and not one still to be sent.
    ASSERT_TRUE(h.RunUntil([&] { return site.raw.Requests("/slow.png") == 1; }));
    storage.GetAvatar("this", site.Url("/b.png"), false, got.For(1));
    ASSERT_TRUE(h.RunUntil([&] { return got.calls.size() == 2; }));
    // Both waiting callers get the picture of the newer address.
    EXPECT_EQ(got.calls[0].first, 0);
    EXPECT_EQ(got.calls[1].first, 1);
    EXPECT_EQ(got.calls[0].second->PixelSize().x, 8.0f);
    EXPECT_EQ(got.calls[1].second, got.calls[0].second);
    site.raw.Release();
    h.RunFrames(10);
    EXPECT_EQ(got.calls.size(), 2u);
    EXPECT_EQ(storage.GetAvatarHolder("this", false).GetUrl(), site.Url("/b.png"));
}

// One lasting and three temporary holders are requested, but leader_3 stalls, so the wait is for
// three answers. Disposal has to remove finished and unfinished temporaries alike.
TEST(AvatarStorageTest, DisposeTemporariesKeepsTheOwnPicture) {
    test::LoopHarness h;
    AvatarSite site;
    AvatarStorage storage(h.scheduler);
    Received got;
    storage.GetAvatar("this", site.Url("/a.png"), false, got.For(0));
    storage.GetAvatar("leader_1", site.Url("/a.png"), true, got.For(1));
    storage.GetAvatar("leader_2", site.Url("/b.png"), true, got.For(2));
    storage.GetAvatar("leader_3", site.Url("/slow.png"), true, got.For(3));
    ASSERT_TRUE(h.RunUntil([&] { return got.calls.size() == 3; }));
    // A weak_ptr watches the sprite without keeping it alive. "this" was loaded from the same
    // address and stays, so the expiry below also shows that holders with different keys do not
    // share a sprite.
    std::weak_ptr<Sprite> leaderSprite = storage.FindHolder("leader_1")->GetSprite();
    storage.DisposeTemporaries();
    EXPECT_EQ(storage.HolderCount(), 1u);
    EXPECT_EQ(storage.FindHolder("leader_1"), nullptr);
    ASSERT_NE(storage.FindHolder("this"), nullptr);
    EXPECT_EQ(storage.FindHolder("this")->GetState(), Holder::State::READY);
    // The callback's copy keeps the picture of a disposed holder drawable; nothing else does.
    for (auto& call : got.calls) {
        if (call.first == 1) call.second.reset();
    }
    EXPECT_TRUE(leaderSprite.expired());
    // The download of the disposed "leader_3" is gone with it.
    site.raw.Release();
    h.RunFrames(10);
    EXPECT_EQ(got.calls.size(), 3u);
}

// The same account id gives the same bytes and path on each call, and an id full of dots and
// slashes must not bring ".." into the path. The second half fetches such a picture through a real
// practice server.
TEST(AvatarStorageTest, PracticeServerPicturesAreDeterministicPerAccount) {
    const auto a1 = server::AvatarPictures::Png("user-1"), a2 = server::AvatarPictures::Png("user-1");
    const auto b = server::AvatarPictures::Png("user-2");
    EXPECT_EQ(a1, a2);
    EXPECT_NE(a1, b);
    EXPECT_EQ(server::AvatarPictures::PathFor("user-1"), server::AvatarPictures::PathFor("user-1"));
    EXPECT_NE(server::AvatarPictures::PathFor("user-1"), server::AvatarPictures::PathFor("user-2"));
    EXPECT_EQ(server::AvatarPictures::PathFor("../../etc").find(".."), std::string::npos);

    test::PracticeServerFixture practice;
    test::LoopHarness h;
    AvatarStorage storage(h.scheduler);
    Received got;
    const std::string url = practice.ResourceUrl() + server::AvatarPictures::PathFor("user-1");
    storage.GetAvatar("this", url, false, got.For(0));
    // %2F is an encoded slash, so once decoded this names ../secret.png below /avatars. The
    // download has to fail.
    storage.GetAvatar("leader_x", practice.ResourceUrl() + "/avatars/..%2Fsecret.png", true, got.For(1));
    // A failed download calls nobody, so its end can be seen just by the holder's state; counting
    // calls covers the other request.
    ASSERT_TRUE(h.RunUntil([&] {
        return got.calls.size() == 1 && storage.FindHolder("leader_x")->GetState() == Holder::State::EMPTY;
    }));
    const Sprite& sprite = *got.calls[0].second;
    EXPECT_EQ(sprite.PixelSize().x, static_cast<float>(server::AvatarPictures::SIZE));
    // The badge is round: opaque in the middle, transparent in the corner.
    EXPECT_EQ(sprite.texture->GetPixel(64, 64).a, 255);
    EXPECT_EQ(sprite.texture->GetPixel(1, 1).a, 0);
}

}  // namespace
}  // namespace zq
