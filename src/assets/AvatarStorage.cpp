/*
 * Fetches player pictures and hands them out as sprites, with one holder per id so that requests
 * for the same address share a download. A request gets the ready sprite at once, joins the queue
 * of the download under way, or starts a new one as a scheduler task. That task polls the client
 * on fixed ticks and ends in Finish, which serves the queue, or in Fail, which empties it. The
 * scheduler must outlive the storage, because disposing a holder may stop its task.
 */
#include "assets/AvatarStorage.h"

#include <utility>

#include "runtime/gfx/Texture.h"
#include "shell/HttpUtils.h"
#include "shell/Logger.h"

namespace zq {

namespace {
const Logger& LOG() {
    static const Logger& log = Logger::GetLogger("AvatarStorage");
    return log;
}
}  // namespace

HttpClient::Options AvatarStorage::DefaultClientOptions() {
    HttpClient::Options o;
    o.connectTimeoutMs = 15000;
    o.maxMemoryBodyBytes = MAX_AVATAR_BYTES;
    return o;
}

AvatarStorage::AvatarStorage(Scheduler& scheduler, HttpClient client)
    : scheduler_(scheduler), client_(std::move(client)) {}

AvatarStorage::~AvatarStorage() {
    // Disposing here clears the download handles, so the holder destructors that follow have no
    // task to stop.
    for (auto& [id, holder] : idToHolderDict_) holder->Dispose();
}

AvatarStorage::Holder& AvatarStorage::GetAvatarHolder(const std::string& id, bool temporary) {
    auto it = idToHolderDict_.find(id);
    if (it == idToHolderDict_.end()) {
        auto holder = std::make_shared<Holder>(*this, temporary);
        // Weak on purpose: a strong pointer to itself would keep the holder alive after the
        // dictionary drops it.
        holder->self_ = holder;
        it = idToHolderDict_.emplace(id, std::move(holder)).first;
    }
    return *it->second;
}

void AvatarStorage::GetAvatar(const std::string& id, const std::string& url, bool temporary, Callback callback) {
    GetAvatarHolder(id, temporary).GetAvatar(url, std::move(callback));
}

void AvatarStorage::DisposeTemporaries() {
    for (auto it = idToHolderDict_.begin(); it != idToHolderDict_.end();) {
        if (it->second->IsTemporary()) {
            it->second->Dispose();
            it = idToHolderDict_.erase(it);
        } else {
            ++it;
        }
    }
}

const AvatarStorage::Holder* AvatarStorage::FindHolder(const std::string& id) const {
    auto it = idToHolderDict_.find(id);
    return it == idToHolderDict_.end() ? nullptr : it->second.get();
}

AvatarStorage::Holder::~Holder() {
    if (download_.IsValid()) avatarStorage_.scheduler_.Stop(download_);
}

void AvatarStorage::Holder::GetAvatar(const std::string& url, Callback callback) {
    // A failed download leaves the state EMPTY, so asking again for the same address tries once
    // more.
    if (url == url_ && state_ != State::EMPTY) {
        if (state_ == State::DOWNLOADING) {
            expectantList_.push_back(std::move(callback));
        } else if (callback) {
            callback(sprite_);
        }
        return;
    }
    // A new address: whatever was shown or fetched goes; the waiting callers get the new picture.
    Dispose();
    state_ = State::DOWNLOADING;
    url_ = url;
    expectantList_.push_back(std::move(callback));
    download_ = avatarStorage_.scheduler_.Post(Download(self_, avatarStorage_.client_, url));
}

void AvatarStorage::Holder::Dispose() {
    if (download_.IsValid()) {
        avatarStorage_.scheduler_.Stop(download_);
        download_ = {};
    }
    sprite_.reset();
    texture_.reset();
    state_ = State::EMPTY;
    url_.clear();
}

// The task holds no strong reference while it waits; it takes one just for the final call, which
// keeps the holder alive even if a callback drops it from the dictionary.
Task AvatarStorage::Holder::Download(std::weak_ptr<Holder> self, HttpClient client, std::string url) {
    HttpClient::RequestOptions o;
    o.url = url;
    o.sink = HttpClient::Sink::IMAGE;
    const HttpUtils::AbortOnExit guard{client.Send(std::move(o))};
    const auto& request = guard.request;
    for (;;) {
        client.Poll();
        if (request->IsDone()) break;
        co_await WaitFixedTick{};
    }
    std::shared_ptr<Texture> texture;
    if (request->IsSuccess()) texture = request->TakeTexture();
    if (!texture) {
        std::string why = request->Error().empty() ? std::string("no picture in the reply") : request->Error();
        if (auto holder = self.lock()) holder->Fail(why);
        co_return;
    }
    co_await WaitFixedTick{};
    if (auto holder = self.lock()) holder->Finish(std::move(texture));
}

void AvatarStorage::Holder::Finish(std::shared_ptr<Texture> texture) {
    // Cleared first because this runs inside the download task: a callback asking for another
    // address reaches Dispose, which would otherwise stop the task it is running in.
    download_ = {};
    texture_ = std::move(texture);
    sprite_ = Sprite::FromTexture(texture_);
    state_ = State::READY;
    // Callbacks may ask again (even for this id): they see a ready holder and an empty queue.
    std::vector<Callback> snapshot;
    snapshot.swap(expectantList_);
    // A local copy, since such a callback may reset sprite_ while later ones still wait for this
    // picture.
    const auto sprite = sprite_;
    for (auto& callback : snapshot) {
        if (callback) callback(sprite);
    }
}

void AvatarStorage::Holder::Fail(const std::string& why) {
    LOG().Warn("Avatar download failed: " + url_ + " (" + why + ")");
    // Cleared so that Dispose doesn't stop the task this runs in. The log line comes earlier
    // because Dispose empties url_.
    download_ = {};
    Dispose();
    expectantList_.clear();
}

}  // namespace zq
