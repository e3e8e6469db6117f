#pragma once
// Player pictures from the addresses in user data and leaderboards, kept in memory only and
// shared among everyone who asks for the same id and address. The main menu and the profile
// ask for "this" (kept for the whole run); leaderboard rows ask for temporary ids that the
// leaders screen drops when it closes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/gfx/Sprite.h"
#include "runtime/net/HttpClient.h"
#include "shell/Scheduler.h"

namespace zq {

class Texture;

class AvatarStorage {
public:
    // Pictures larger than this are refused before decoding.
    static constexpr std::size_t MAX_AVATAR_BYTES = 4u * 1024u * 1024u;

    using Callback = std::function<void(const std::shared_ptr<Sprite>&)>;

    class Holder {
    public:
        enum class State : std::int32_t { EMPTY = 0, DOWNLOADING = 1, READY = 2 };

        Holder(AvatarStorage& owner, bool temporary) : avatarStorage_(owner), temporary_(temporary) {}
        ~Holder();
        Holder(const Holder&) = delete;
        Holder& operator=(const Holder&) = delete;

        // The sprite for `url` to `callback`: at once when it is here, after the download when
        // it is on its way (a new address supersedes the download in flight), never when the
        // download fails. An empty address counts as none; two of them are equal.
        void GetAvatar(const std::string& url, Callback callback);
        // Drops the picture and any download in flight; waiting callbacks stay queued.
        void Dispose();

        bool IsTemporary() const { return temporary_; }
        State GetState() const { return state_; }
        const std::string& GetUrl() const { return url_; }
        const std::shared_ptr<Sprite>& GetSprite() const { return sprite_; }
        std::size_t WaitingCount() const { return expectantList_.size(); }

    private:
        friend class AvatarStorage;
        static Task Download(std::weak_ptr<Holder> self, HttpClient client, std::string url);
        void Finish(std::shared_ptr<Texture> texture);
        void Fail(const std::string& why);

        AvatarStorage& avatarStorage_;
        bool temporary_;
        State state_ = State::EMPTY;
        std::string url_;
        std::shared_ptr<Texture> texture_;
        std::shared_ptr<Sprite> sprite_;
        std::vector<Callback> expectantList_;
        TaskHandle download_;
        std::weak_ptr<Holder> self_;
    };

    // `client` should be one of its own when its body limit is to apply to pictures alone.
    explicit AvatarStorage(Scheduler& scheduler, HttpClient client = HttpClient(DefaultClientOptions()));
    ~AvatarStorage();
    AvatarStorage(const AvatarStorage&) = delete;
    AvatarStorage& operator=(const AvatarStorage&) = delete;

    // The holder for `id` (made with `temporary` when the id is new), then its GetAvatar.
    void GetAvatar(const std::string& id, const std::string& url, bool temporary, Callback callback);
    // The flag of an existing holder stays as its first request made it.
    Holder& GetAvatarHolder(const std::string& id, bool temporary);
    // Disposes every temporary holder and forgets it.
    void DisposeTemporaries();

    std::size_t HolderCount() const { return idToHolderDict_.size(); }
    const Holder* FindHolder(const std::string& id) const;

    static HttpClient::Options DefaultClientOptions();

private:
    Scheduler& scheduler_;
    HttpClient client_;
    std::unordered_map<std::string, std::shared_ptr<Holder>> idToHolderDict_;
};

}  // namespace zq
