#pragma once
// Records every round to a demo file while it is played: the server's messages as received and
// the steering bytes as sent (the engine's tap), each display frame's clock time, and the
// round's start and end. The file is opened at the round's first message, so a round that
// never connects leaves nothing; it is closed at EndRound, and the oldest unmarked demos beyond
// the limit go then.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "demo/DemoLibrary.h"
#include "session/IMessageTap.h"

namespace zq {

class DemoWriter;
class FrameClock;

class DemoRecorder final : public IMessageTap {
public:
    struct Options {
        std::filesystem::path dir;  // the demos folder
        int kept = DemoLibrary::DEFAULT_KEPT;
        std::string clientVersion;
        std::string revisionCode;
    };

    DemoRecorder(const FrameClock& clock, Options options);
    ~DemoRecorder() override;
    DemoRecorder(const DemoRecorder&) = delete;
    DemoRecorder& operator=(const DemoRecorder&) = delete;

    // Frames between BeginRound and the first message kept for the file (the engine's clock
    // runs from its Prepare); a longer wait keeps the last ones.
    static constexpr std::size_t MAX_PENDING_FRAMES = 1200;

    // A round is about to connect (call it with the engine's Prepare); what its header takes
    // from the client. Ends a round still open.
    void BeginRound(const std::string& gameMode, const std::string& nickname, std::int64_t catalogueRevision);
    // Once per display frame, before the engine's step.
    void OnFrame();
    void OnReceived(std::span<const std::uint8_t> message) override;
    void OnSent(std::span<const std::uint8_t> message) override;
    void OnRoundStarted();
    void OnRoundEnded(std::int32_t score, std::int32_t rank, std::int32_t rankOf, float durationSec);
    // Closes the round's file; later messages are not recorded.
    void EndRound();

    bool IsRecording() const { return writer_ != nullptr; }
    // The file of the round recorded last (or now); empty before the first.
    const std::filesystem::path& LastFile() const { return lastFile_; }
    const DemoLibrary& Library() const { return library_; }

private:
    void Open(std::span<const std::uint8_t> firstMessage);

    const FrameClock& clock_;
    Options options_;
    DemoLibrary library_;
    std::unique_ptr<DemoWriter> writer_;
    bool pending_ = false;
    std::string gameMode_, nickname_;
    std::int64_t catalogueRevision_ = 0;
    std::uint64_t lastFrame_ = ~std::uint64_t{0};
    std::vector<std::pair<double, float>> pendingFrames_;
    std::filesystem::path lastFile_;
};

}  // namespace zq
