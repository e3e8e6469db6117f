#pragma once
// A demo file read into memory: its header, every record up to the end or to the first damage,
// the round's summary, and what stopped the reading early.
//   Demo demo = Demo::Load(path);
//   if (!demo.IsPlayable()) show(demo.Error());        // not a demo, newer format, ...
//   else play(demo); if (!demo.StopNote().empty()) show(demo.StopNote());
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "demo/DemoHeader.h"
#include "runtime/CompressedData.h"

namespace zq {

class Demo {
public:
    struct Record {
        enum class Kind : std::uint8_t { Frame, Received, Sent, RoundStart, RoundEnd };
        Kind kind = Kind::Frame;
        float deltaSec = 0.0f;
        double timeSec = 0.0;      // the frame's clock time (of the frame a message came in)
        std::uint32_t offset = 0;  // bytes of a message in Data()
        std::uint32_t size = 0;
    };

    struct Summary {
        double durationSec = 0.0;  // first to last frame
        std::int32_t score = -1;   // -1: the round's end was not recorded
        std::int32_t rank = -1;
        std::int32_t rankOf = -1;
        bool ended = false;  // the round's end is in the file
        std::int64_t frames = 0;
        std::int64_t messages = 0;
        std::int64_t sent = 0;
    };

    static Demo Load(const std::filesystem::path& path);
    // The same from bytes in memory (the whole file).
    static Demo Parse(std::span<const std::uint8_t> file);

    // A header was read and the format is one this client plays.
    bool IsPlayable() const { return playable_; }
    // Why the file cannot be played at all; empty when it can.
    const std::string& Error() const { return error_; }
    // Where and why reading stopped before the end of the round; empty when it did not.
    const std::string& StopNote() const { return stopNote_; }

    const DemoHeader& Header() const { return header_; }
    const Summary& GetSummary() const { return summary_; }
    const std::vector<Record>& Records() const { return records_; }
    std::span<const std::uint8_t> Bytes(const Record& r) const {
        return std::span<const std::uint8_t>(data_).subspan(r.offset, r.size);
    }
    // The clock time of the first recorded frame (0 when there is none).
    double StartSec() const;

    // The header and the summary as one JSON object (what --replay-info prints).
    std::string InfoJson(const std::string& fileName) const;

private:
    void ParseStream(std::span<const std::uint8_t> stream, const std::string& streamError);
    static Demo FromRead(CompressedData::Result read);
    bool ParseChunk(std::span<const std::uint8_t> payload, std::string& why);
    void Stop(std::size_t chunkIndex, std::uint64_t byteOffset, const std::string& why);

    DemoHeader header_;
    bool headerRead_ = false;
    bool playable_ = false;
    std::string error_;
    std::string stopNote_;
    Summary summary_;
    std::vector<Record> records_;
    std::vector<std::uint8_t> data_;
};

}  // namespace zq
