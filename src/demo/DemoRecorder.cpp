/*
 * Writes a live round to a demo file as the engine's tap reports it. BeginRound stores what the
 * client knows and starts a waiting phase in which frame times collect in memory. The first
 * received message opens the writer, and the waiting frames go in ahead of it. From then on
 * frames, messages and round events go straight to the writer until EndRound closes it.
 */
#include "demo/DemoRecorder.h"

#include <chrono>

#include "demo/DemoWriter.h"
#include "runtime/FrameClock.h"
#include "shell/Logger.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("DemoRecorder");
constexpr std::uint8_t SET_GAME_PARAMS = 0;
constexpr std::uint8_t TEAM2 = 16;
}  // namespace

DemoRecorder::DemoRecorder(const FrameClock& clock, Options options)
    : clock_(clock), options_(std::move(options)), library_(options_.dir, options_.kept) {}

DemoRecorder::~DemoRecorder() { EndRound(); }

void DemoRecorder::BeginRound(const std::string& gameMode, const std::string& nickname, std::int64_t catalogueRevision) {
    // Closes an open file first, while the writer still belongs to the old round.
    EndRound();
    pending_ = true;
    pendingFrames_.clear();
    pendingFrames_.reserve(64);
    gameMode_ = gameMode;
    nickname_ = nickname;
    catalogueRevision_ = catalogueRevision;
}

void DemoRecorder::Open(std::span<const std::uint8_t> first) {
    // Cleared before anything can fail, so a round whose file cannot be opened is not tried again
    // at the next message.
    pending_ = false;
    DemoHeader header;
    header.clientVersion = options_.clientVersion;
    header.revisionCode = options_.revisionCode;
    header.gameMode = gameMode_;
    header.catalogueRevision = catalogueRevision_;
    header.startTimeMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    header.nickname = nickname_;
    // The round's parameters come first: the server's word on the mode and the own worm.
    if (first.size() >= 4 && first[0] == SET_GAME_PARAMS) {
        header.gameMode = first[1] == TEAM2 ? "TEAM2" : "ARENA";
        // High byte first and signed: 0x01 0x2C gives 300, 0xFF 0xFF gives -1.
        header.ownWormId = static_cast<std::int16_t>(first[2] << 8 | first[3]);
    }
    std::string why;
    if (!library_.Ensure(why)) {
        LOG.Warn("The round is not recorded: " + why);
        return;
    }
    const std::filesystem::path path = library_.NewPath(header.startTimeMs, header.gameMode);
    try {
        writer_ = std::make_unique<DemoWriter>(path, header);
        lastFile_ = path;
        for (const auto& [time, delta] : pendingFrames_) writer_->Frame(time, delta);
        // Adds the current frame unless OnFrame has already put it among the waiting ones;
        // otherwise the message would be filed under an earlier frame.
        if (lastFrame_ != clock_.FrameCount()) writer_->Frame(clock_.TimeSecPrecise(), clock_.DeltaTimeSec());
        lastFrame_ = clock_.FrameCount();
        LOG.Info("Recording the round to " + path.filename().string());
    } catch (const std::exception& e) {
        LOG.Warn(std::string("The round is not recorded: ") + e.what());
    }
    pendingFrames_.clear();
}

void DemoRecorder::OnFrame() {
    // Makes repeated calls within one frame harmless, which OnReceived and OnSent depend on when
    // they call this before writing.
    if (clock_.FrameCount() == lastFrame_) return;
    if (pending_) {
        // At the limit the oldest frame is dropped, so the times nearest the first message remain.
        if (pendingFrames_.size() == MAX_PENDING_FRAMES) pendingFrames_.erase(pendingFrames_.begin());
        pendingFrames_.emplace_back(clock_.TimeSecPrecise(), clock_.DeltaTimeSec());
        lastFrame_ = clock_.FrameCount();
        return;
    }
    if (!writer_) return;
    lastFrame_ = clock_.FrameCount();
    writer_->Frame(clock_.TimeSecPrecise(), clock_.DeltaTimeSec());
}

void DemoRecorder::OnReceived(std::span<const std::uint8_t> message) {
    if (pending_) Open(message);
    if (!writer_) return;
    OnFrame();  // a frame the app did not announce (tests, tools)
    writer_->Received(message);
}

void DemoRecorder::OnSent(std::span<const std::uint8_t> message) {
    if (!writer_) return;
    OnFrame();
    writer_->Sent(message);
}

void DemoRecorder::OnRoundStarted() {
    if (writer_) writer_->RoundStarted();
}

void DemoRecorder::OnRoundEnded(std::int32_t score, std::int32_t rank, std::int32_t rankOf, float durationSec) {
    if (writer_) writer_->RoundEnded(score, rank, rankOf, durationSec);
}

void DemoRecorder::EndRound() {
    // Also ends a round that got no message, so a late one cannot open a file for it.
    pending_ = false;
    if (!writer_) return;
    if (!writer_->Close()) LOG.Warn("The round's demo is incomplete: " + writer_->ErrorText());
    writer_.reset();
    // Runs after the file is closed and passes it as the current one, so the round just recorded
    // is not removed.
    const int removed = library_.Prune(lastFile_);
    if (removed > 0) LOG.Info("Removed " + std::to_string(removed) + " old demos");
}

}  // namespace zq
