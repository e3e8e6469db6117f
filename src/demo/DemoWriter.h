#pragma once
// Writes one demo file as the round goes: records gather in a chunk that is compressed,
// checksummed and flushed once a second of the clock (and at round events), so that recording
// a frame costs a few appends.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "demo/DemoHeader.h"

namespace zq {

class CompressedFileWriter;

class DemoWriter {
public:
    static constexpr double CHUNK_PERIOD_SEC = 1.0;

    // Creates the file and writes the header chunk; throws std::runtime_error when it cannot.
    DemoWriter(const std::filesystem::path& path, const DemoHeader& header);
    ~DemoWriter();
    DemoWriter(const DemoWriter&) = delete;
    DemoWriter& operator=(const DemoWriter&) = delete;

    void Frame(double timeSec, float deltaSec);
    void Received(std::span<const std::uint8_t> message);
    void Sent(std::span<const std::uint8_t> bytes);
    void RoundStarted();
    void RoundEnded(std::int32_t score, std::int32_t rank, std::int32_t rankOf, float durationSec);
    // Writes the gathered records as a chunk and flushes the file.
    void FlushChunk();
    // Flushes and ends the file; false (with ErrorText) when any write failed.
    bool Close();

    bool Failed() const;
    std::string ErrorText() const;
    std::uint64_t BytesWritten() const;
    const std::filesystem::path& Path() const { return path_; }

private:
    void Bytes(std::uint8_t tag, std::span<const std::uint8_t> bytes);

    std::filesystem::path path_;
    std::unique_ptr<CompressedFileWriter> file_;
    std::vector<std::uint8_t> chunk_;
    std::vector<std::uint8_t> head_;
    double chunkStartSec_ = -1.0;
};

}  // namespace zq
