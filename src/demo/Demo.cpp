/*
 * Turns a recorded demo into a header, a list of timed records and a summary. Load and Parse lead
 * to FromRead, which checks the prefix and hands the unpacked stream to ParseStream; that verifies
 * each chunk's length and checksum and lets ParseChunk append its records. Message bytes are
 * collected in data_, and records refer to them by offset and size. Trouble before a header is
 * read ends in error_ and no playback; later damage sets stopNote_, and the chunks before it
 * remain playable.
 */
#include "demo/Demo.h"

#include <cmath>
#include <cstdio>

#include "demo/DemoFormat.h"
#include "runtime/CompressedData.h"
#include "runtime/Json.h"

namespace zq {

namespace {

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", s);
    return text;
}

std::string Unsupported(std::uint16_t version) {
    return "made by a newer version of the game (demo format " + std::to_string(version) + "; this one plays format " +
           std::to_string(DemoFormat::VERSION) + " and older)";
}

// The prefix: nullopt text when it is fine, else why the file is not a demo this client plays.
std::string CheckPrefix(std::span<const std::uint8_t> prefix) {
    // Neither this loop nor the version bytes below are bounds-checked, so the caller has to pass
    // a full prefix; FromRead tests that first. An empty result means the prefix is accepted.
    for (std::size_t i = 0; i < DemoFormat::MAGIC.size(); ++i)
        if (prefix[i] != DemoFormat::MAGIC[i]) return "not a demo file";
    const std::uint16_t version = static_cast<std::uint16_t>(prefix[4] | prefix[5] << 8);
    if (version == 0) return "not a demo file (format 0)";
    if (version > DemoFormat::VERSION) return Unsupported(version);
    return {};
}

}  // namespace

Demo Demo::Load(const std::filesystem::path& path) {
    CompressedData::Result read = CompressedData::ReadFile(path, DemoFormat::PREFIX_SIZE, DemoFormat::MAX_DEMO_BYTES);
    // Only an unreadable file is settled here. A failure during unpacking travels on in
    // read.error, so that whatever was unpacked can still be used.
    if (read.unreadable) {
        Demo demo;
        demo.error_ = "cannot read " + path.filename().string() + ": " + read.error;
        return demo;
    }
    return FromRead(std::move(read));
}

Demo Demo::Parse(std::span<const std::uint8_t> file) {
    return FromRead(CompressedData::Decompress(file, DemoFormat::PREFIX_SIZE, DemoFormat::MAX_DEMO_BYTES));
}

Demo Demo::FromRead(CompressedData::Result read) {
    Demo demo;
    if (read.prefix.size() < DemoFormat::PREFIX_SIZE) {
        demo.error_ = read.error;
        return demo;
    }
    if (std::string why = CheckPrefix(read.prefix); !why.empty()) {
        demo.error_ = why;
        return demo;
    }
    // The spans ParseStream works on point into read.data, which is gone when this returns, so it
    // copies the message bytes it keeps.
    demo.ParseStream(read.data, read.error);
    return demo;
}

// Call it after dropped records have been removed, since the time comes from the last one kept: a
// first frame at 12.0 and a last record at 15.5 give 3.5 s. chunkIndex counts from 0 and is shown
// from 1; byteOffset is where the chunk's head begins.
void Demo::Stop(std::size_t chunkIndex, std::uint64_t byteOffset, const std::string& why) {
    const double at = records_.empty() ? 0.0 : records_.back().timeSec - StartSec();
    stopNote_ = "the demo is damaged: played up to " + Seconds(at) + " (chunk " + std::to_string(chunkIndex + 1) + ", byte " +
                std::to_string(byteOffset) + " of the unpacked data): " + why;
}

// Each chunk is a length, a checksum and a payload. Reading stops at the first chunk that fails,
// because the next head can be found only through the current length.
void Demo::ParseStream(std::span<const std::uint8_t> stream, const std::string& streamError) {
    data_.reserve(stream.size());
    std::size_t pos = 0;
    std::size_t chunkIndex = 0;
    bool stopped = false;
    while (pos < stream.size()) {
        if (stream.size() - pos < DemoFormat::CHUNK_HEAD_SIZE) {
            Stop(chunkIndex, pos, "the file ends inside a chunk");
            stopped = true;
            break;
        }
        const std::uint32_t length = DemoFormat::GetU32(&stream[pos]);
        const std::uint32_t crc = DemoFormat::GetU32(&stream[pos + 4]);
        if (length == 0 || length > DemoFormat::MAX_CHUNK_BYTES) {
            Stop(chunkIndex, pos, "a chunk has an impossible length");
            stopped = true;
            break;
        }
        if (stream.size() - pos - DemoFormat::CHUNK_HEAD_SIZE < length) {
            Stop(chunkIndex, pos, "the file ends inside a chunk");
            stopped = true;
            break;
        }
        const auto payload = stream.subspan(pos + DemoFormat::CHUNK_HEAD_SIZE, length);
        if (DemoFormat::Crc32(payload) != crc) {
            Stop(chunkIndex, pos, "a chunk's checksum does not match");
            stopped = true;
            break;
        }
        // ParseChunk appends directly to both vectors, so these sizes mark where to cut back if it
        // fails halfway.
        const std::size_t recordsBefore = records_.size();
        const std::size_t dataBefore = data_.size();
        std::string why;
        if (!ParseChunk(payload, why)) {
            records_.resize(recordsBefore);  // the chunk is dropped whole
            data_.resize(dataBefore);
            Stop(chunkIndex, pos, why);
            stopped = true;
            break;
        }
        // The header has to be in the first chunk; without it nothing further is read, and the
        // block after the loop sets the error.
        if (!headerRead_) break;
        pos += DemoFormat::CHUNK_HEAD_SIZE + length;
        ++chunkIndex;
    }
    if (!headerRead_) {
        // An error already set, such as the one for a newer header format, is kept. Otherwise a
        // stop note or a stream error means a damaged header, and neither means a missing one.
        if (error_.empty()) {
            error_ = !stopNote_.empty()     ? "the demo's header is damaged"
                     : !streamError.empty() ? "the demo's header is damaged: " + streamError
                                            : "the demo's header is missing";
        }
        stopNote_.clear();
        return;
    }
    playable_ = true;
    // A stop note from the chunk loop takes precedence. A stream error without one is reported
    // only if no round end was read.
    if (!stopped && !streamError.empty() && !summary_.ended) {
        Stop(chunkIndex, pos, streamError);
    } else if (!stopped && !streamError.empty()) {
        stopNote_.clear();  // the round ended: only the stream's closing bytes are missing
    }
    double first = 0, last = 0;
    bool any = false;
    // Only frames count towards the duration: frames at 12.0, 12.5 and 14.0 give 2.0, and a single
    // frame gives 0.
    for (const Record& r : records_) {
        if (r.kind != Record::Kind::Frame) continue;
        if (!any) first = r.timeSec;
        last = r.timeSec;
        any = true;
    }
    summary_.durationSec = any ? last - first : 0.0;
}

// Reads tagged records until the payload is used up. Inside the switch, continue means the record
// was taken whole, while break leads to the shared failure at the end of the loop.
bool Demo::ParseChunk(std::span<const std::uint8_t> p, std::string& why) {
    std::size_t i = 0;
    // Starts from the last record of earlier chunks, so time may not go back across a chunk border
    // either. Messages and events carry no time of their own and take that of the latest frame, or
    // 0 before the first.
    double frameTime = records_.empty() ? 0.0 : records_.back().timeSec;
    auto need = [&](std::size_t n) { return p.size() - i >= n; };
    while (i < p.size()) {
        const std::uint8_t tag = p[i++];
        switch (tag) {
            case DemoFormat::HEADER: {
                if (!need(4)) break;
                const std::uint32_t n = DemoFormat::GetU32(&p[i]);
                i += 4;
                if (!need(n)) break;
                if (headerRead_) {
                    why = "a second header";
                    return false;
                }
                try {
                    header_ = DemoHeader::FromJson(std::string(reinterpret_cast<const char*>(&p[i]), n));
                } catch (const std::exception& e) {
                    why = std::string("the header cannot be read: ") + e.what();
                    return false;
                }
                // The header states the format a second time. Setting error_ here makes
                // ParseStream keep this text instead of its general one.
                if (header_.formatVersion > DemoFormat::VERSION) {
                    error_ = Unsupported(static_cast<std::uint16_t>(header_.formatVersion));
                    why = error_;
                    return false;
                }
                headerRead_ = true;
                i += n;
                continue;
            }
            case DemoFormat::FRAME: {
                if (!need(12)) break;
                Record r;
                r.kind = Record::Kind::Frame;
                r.timeSec = DemoFormat::GetF64(&p[i]);
                r.deltaSec = DemoFormat::GetF32(&p[i + 8]);
                i += 12;
                // The isfinite tests are needed because comparisons with NaN are false and would
                // let it through. Equal times are allowed.
                if (!std::isfinite(r.timeSec) || !std::isfinite(r.deltaSec) || r.deltaSec < 0 || r.timeSec < frameTime) {
                    why = "a frame goes back in time";
                    return false;
                }
                frameTime = r.timeSec;
                records_.push_back(r);
                ++summary_.frames;
                continue;
            }
            case DemoFormat::RECEIVED:
            case DemoFormat::SENT: {
                if (!need(4)) break;
                const std::uint32_t n = DemoFormat::GetU32(&p[i]);
                i += 4;
                if (n > DemoFormat::MAX_MESSAGE_BYTES || !need(n)) break;
                Record r;
                r.kind = tag == DemoFormat::RECEIVED ? Record::Kind::Received : Record::Kind::Sent;
                r.timeSec = frameTime;
                r.offset = static_cast<std::uint32_t>(data_.size());
                r.size = n;
                data_.insert(data_.end(), p.begin() + static_cast<std::ptrdiff_t>(i),
                             p.begin() + static_cast<std::ptrdiff_t>(i + n));
                i += n;
                records_.push_back(r);
                ++(tag == DemoFormat::RECEIVED ? summary_.messages : summary_.sent);
                continue;
            }
            case DemoFormat::EVENT: {
                if (!need(1)) break;
                const std::uint8_t kind = p[i++];
                Record r;
                r.timeSec = frameTime;
                if (kind == DemoFormat::ROUND_START) {
                    r.kind = Record::Kind::RoundStart;
                } else if (kind == DemoFormat::ROUND_END) {
                    // The event takes 16 bytes, of which the first 12 are read as score, rank and
                    // rankOf.
                    if (!need(16)) break;
                    r.kind = Record::Kind::RoundEnd;
                    summary_.score = static_cast<std::int32_t>(DemoFormat::GetU32(&p[i]));
                    summary_.rank = static_cast<std::int32_t>(DemoFormat::GetU32(&p[i + 4]));
                    summary_.rankOf = static_cast<std::int32_t>(DemoFormat::GetU32(&p[i + 8]));
                    summary_.ended = true;
                    i += 16;
                } else {
                    why = "an unknown round event " + std::to_string(kind);
                    return false;
                }
                records_.push_back(r);
                continue;
            }
            default: why = "an unknown record " + std::to_string(tag); return false;
        }
        why = "a record runs past its chunk";
        return false;
    }
    return true;
}

// Looks for the first frame, not the first record, since messages before it carry time 0.
double Demo::StartSec() const {
    for (const Record& r : records_)
        if (r.kind == Record::Kind::Frame) return r.timeSec;
    return 0.0;
}

// The header's JSON is inserted as it stands, so ToJson has to give a complete value. The key
// steering carries the count of sent messages, and damage appears only when a stop note is set.
std::string Demo::InfoJson(const std::string& fileName) const {
    const Summary& s = summary_;
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.3f", s.durationSec);
    std::string json = "{\"file\":" + Json::Quote(fileName) + ",\"header\":" + header_.ToJson() +
                       ",\"summary\":{\"durationSec\":" + duration + ",\"ended\":" + (s.ended ? "true" : "false") +
                       ",\"score\":" + std::to_string(s.score) + ",\"rank\":" + std::to_string(s.rank) +
                       ",\"rankOf\":" + std::to_string(s.rankOf) + ",\"frames\":" + std::to_string(s.frames) +
                       ",\"messages\":" + std::to_string(s.messages) + ",\"steering\":" + std::to_string(s.sent) + "}";
    if (!stopNote_.empty()) json += ",\"damage\":" + Json::Quote(stopNote_);
    return json + "}";
}

}  // namespace zq
