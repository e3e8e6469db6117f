/*
 * Records a demo as a sequence of chunks: records are appended to an in-memory buffer, and
 * FlushChunk writes that buffer behind a head holding its length and CRC-32. The constructor sends
 * the header out as a chunk of its own, so it precedes the other records. The clock, a half-full
 * buffer, round events and Close all lead to FlushChunk, so records reach the file in call order
 * and none is split between chunks.
 */
#include "demo/DemoWriter.h"

#include "demo/DemoFormat.h"
#include "runtime/CompressedFileWriter.h"

namespace zq {

DemoWriter::DemoWriter(const std::filesystem::path& path, const DemoHeader& header) : path_(path) {
    const auto prefix = DemoFormat::Prefix();
    // Level 1: a round's messages compress well at once, and a chunk costs under a millisecond.
    file_ = std::make_unique<CompressedFileWriter>(path, prefix, 1);
    chunk_.reserve(64 * 1024);
    head_.reserve(DemoFormat::CHUNK_HEAD_SIZE);
    DemoHeader h = header;
    h.formatVersion = DemoFormat::VERSION;
    const std::string json = h.ToJson();
    Bytes(DemoFormat::HEADER, std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
    FlushChunk();
}

DemoWriter::~DemoWriter() { Close(); }

// Appends the tag, a 32-bit length and the payload. The size is tested after the append, so the
// record that crosses the half mark goes out whole with the chunk it joined.
void DemoWriter::Bytes(std::uint8_t tag, std::span<const std::uint8_t> bytes) {
    chunk_.push_back(tag);
    DemoFormat::PutU32(chunk_, static_cast<std::uint32_t>(bytes.size()));
    chunk_.insert(chunk_.end(), bytes.begin(), bytes.end());
    if (chunk_.size() >= DemoFormat::MAX_CHUNK_BYTES / 2) FlushChunk();
}

void DemoWriter::Frame(double timeSec, float deltaSec) {
    if (chunkStartSec_ < 0) chunkStartSec_ = timeSec;
    // Flushing before the append lets the frame that reaches the period open the next chunk: with
    // a start of 12.0, a frame at 12.9 joins the old chunk and one at 13.0 begins a new one.
    if (timeSec - chunkStartSec_ >= CHUNK_PERIOD_SEC) {
        FlushChunk();
        chunkStartSec_ = timeSec;
    }
    chunk_.push_back(DemoFormat::FRAME);
    DemoFormat::PutF64(chunk_, timeSec);
    DemoFormat::PutF32(chunk_, deltaSec);
}

void DemoWriter::Received(std::span<const std::uint8_t> message) {
    if (message.size() > DemoFormat::MAX_MESSAGE_BYTES) return;  // never sent by a game server
    Bytes(DemoFormat::RECEIVED, message);
}

void DemoWriter::Sent(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > DemoFormat::MAX_MESSAGE_BYTES) return;
    Bytes(DemoFormat::SENT, bytes);
}

void DemoWriter::RoundStarted() {
    chunk_.push_back(DemoFormat::EVENT);
    chunk_.push_back(DemoFormat::ROUND_START);
    FlushChunk();
}

void DemoWriter::RoundEnded(std::int32_t score, std::int32_t rank, std::int32_t rankOf, float durationSec) {
    chunk_.push_back(DemoFormat::EVENT);
    chunk_.push_back(DemoFormat::ROUND_END);
    // The casts keep the bit pattern, so -1 is stored as 0xFFFFFFFF and can be cast back to a
    // signed value.
    DemoFormat::PutU32(chunk_, static_cast<std::uint32_t>(score));
    DemoFormat::PutU32(chunk_, static_cast<std::uint32_t>(rank));
    DemoFormat::PutU32(chunk_, static_cast<std::uint32_t>(rankOf));
    DemoFormat::PutF32(chunk_, durationSec);
    FlushChunk();
}

void DemoWriter::FlushChunk() {
    if (chunk_.empty() || !file_->IsOpen()) return;
    head_.clear();
    // Length and checksum are taken from the chunk as handed to the compressor, and cover the
    // records but not the head itself.
    DemoFormat::PutU32(head_, static_cast<std::uint32_t>(chunk_.size()));
    DemoFormat::PutU32(head_, DemoFormat::Crc32(chunk_));
    file_->Write(head_);
    file_->Write(chunk_);
    file_->Flush();
    chunk_.clear();
}

bool DemoWriter::Close() {
    if (!file_) return false;
    FlushChunk();
    return file_->Close();
}

bool DemoWriter::Failed() const { return !file_->ErrorText().empty(); }
std::string DemoWriter::ErrorText() const { return file_->ErrorText(); }
std::uint64_t DemoWriter::BytesWritten() const { return file_->BytesWritten(); }

}  // namespace zq
