// Demo files as written and as damaged: what still plays, what is refused and what it says.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "demo/Demo.h"
#include "demo/DemoFormat.h"
#include "demo/DemoLibrary.h"
#include "demo/DemoWriter.h"
#include "runtime/CompressedFileWriter.h"
#include "tests/support/TempDir.h"

namespace zq {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Binary mode and stream buffer iterators keep every byte, whitespace included. A file that cannot
// be opened yields an empty vector, not an error.
Bytes ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}
// Truncating leaves nothing of an earlier, longer file behind the new bytes; empty input makes a
// zero-length file.
void WriteAll(const std::filesystem::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The values differ from one another, so a mixed-up field shows in the round trip, and the
// nickname is not ASCII to cover UTF-8 text. The start time has 993 ms, which its text form drops
// rather than rounds up.
DemoHeader Header() {
    DemoHeader h;
    h.clientVersion = "1.2.3";
    h.revisionCode = "42";
    h.gameMode = "TEAM2";
    h.catalogueRevision = 7;
    h.startTimeMs = 1798884826993;
    h.ownWormId = 13;
    h.nickname = "Зелёный";
    return h;
}

// Three seconds of 100 ms frames, one message a frame (its index in byte 1), then the end.
void WriteRound(const std::filesystem::path& p, bool end = true) {
    DemoWriter w(p, Header());
    w.RoundStarted();
    for (int i = 0; i < 30; ++i) {
        w.Frame(5.0 + 0.1 * i, 0.1f);
        const std::uint8_t message[] = {1, static_cast<std::uint8_t>(i), 0xAB};
        w.Received(message);
        if (i % 10 == 0) {
            // Sent for frames 0, 10 and 20, as 0x80, 0x8A and 0x94; hence the three sent records
            // expected later.
            const std::uint8_t steer = static_cast<std::uint8_t>(0x80 | i);
            w.Sent(std::span(&steer, 1));
        }
    }
    if (end) w.RoundEnded(1234, 3, 17, 2.9f);
    // A fatal assertion needs a function returning void, and it leaves only this helper: the
    // calling test goes on after a failure here.
    ASSERT_TRUE(w.Close());
}

// The payload of a file's zstd stream: what the chunks are, unpacked.
Bytes Unpacked(const std::filesystem::path& p) {
    const Bytes file = ReadAll(p);
    // The prefix lies outside the compressed stream, so decompression starts behind it; the size
    // limit bounds the output.
    return CompressedData::Decompress(file, DemoFormat::PREFIX_SIZE, DemoFormat::MAX_DEMO_BYTES).data;
}
// A file holding `payload` as its stream, with `version` in the prefix.
void Repack(const std::filesystem::path& p, const Bytes& payload, std::uint16_t version = DemoFormat::VERSION) {
    // Compresses the altered payload afresh, so the stream itself is intact and the reader meets
    // the damage in the chunks, not in the decompression.
    CompressedFileWriter w(p, DemoFormat::Prefix(version));
    w.Write(payload);
    ASSERT_TRUE(w.Close());
}

TEST(DemoFile, RoundTripsHeaderRecordsAndSummary) {
    test::TempDir dir;
    WriteRound(dir / "a.zqdemo");
    const Demo demo = Demo::Load(dir / "a.zqdemo");
    ASSERT_TRUE(demo.IsPlayable()) << demo.Error();
    EXPECT_EQ(demo.StopNote(), "");
    EXPECT_EQ(demo.Header().nickname, "Зелёный");
    EXPECT_EQ(demo.Header().gameMode, "TEAM2");
    EXPECT_EQ(demo.Header().ownWormId, 13);
    EXPECT_EQ(demo.Header().catalogueRevision, 7);
    EXPECT_EQ(demo.Header().formatVersion, DemoFormat::VERSION);
    EXPECT_EQ(demo.Header().StartTimeText(), "2027-01-02T10:13:46Z");
    const Demo::Summary& s = demo.GetSummary();
    EXPECT_TRUE(s.ended);
    EXPECT_EQ(s.score, 1234);
    EXPECT_EQ(s.rank, 3);
    EXPECT_EQ(s.rankOf, 17);
    EXPECT_EQ(s.frames, 30);
    EXPECT_EQ(s.messages, 30);
    EXPECT_EQ(s.sent, 3);
    // Comes from the frame times, 7.9 - 5.0. The 2.9f passed to RoundEnded is off by about 1e-7 as
    // a double and would miss this tolerance.
    EXPECT_NEAR(s.durationSec, 2.9, 1e-9);
    // Frame times come back bit for bit; each message follows its frame.
    int frames = 0;
    for (std::size_t i = 0; i < demo.Records().size(); ++i) {
        const Demo::Record& r = demo.Records()[i];
        if (r.kind == Demo::Record::Kind::Frame) {
            // Exact equality on purpose: the same expression as in WriteRound gives the same
            // double, so any loss in storing it shows.
            EXPECT_EQ(r.timeSec, 5.0 + 0.1 * frames);
            EXPECT_EQ(r.deltaSec, 0.1f);
            // Looking one record ahead relies on WriteRound following every frame with a message.
            ASSERT_EQ(demo.Records()[i + 1].kind, Demo::Record::Kind::Received);
            EXPECT_EQ(demo.Bytes(demo.Records()[i + 1])[1], frames);
            ++frames;
        }
    }
    EXPECT_EQ(frames, 30);
    const std::string info = demo.InfoJson("a.zqdemo");
    EXPECT_NE(info.find("\"score\":1234"), std::string::npos) << info;
    EXPECT_NE(info.find("\"ownWormId\":13"), std::string::npos) << info;
}

// Each damaged form: whether it plays at all, what it says, and how far it plays.
TEST(DemoFile, DamagedFilesPlayUpToTheDamageOrAreRefusedClearly) {
    test::TempDir dir;
    const auto good = dir / "good.zqdemo";
    WriteRound(good);
    const Bytes file = ReadAll(good);
    const Bytes payload = Unpacked(good);
    ASSERT_GT(payload.size(), 100u);
    // A chunk starts with its length, so head size plus length is the offset of the next one.
    // headerChunk is thus where the second chunk begins, and startChunk where the third does.
    const std::uint32_t headerChunk = DemoFormat::CHUNK_HEAD_SIZE + DemoFormat::GetU32(&payload[0]);
    const std::uint32_t startChunk = headerChunk + DemoFormat::CHUNK_HEAD_SIZE + DemoFormat::GetU32(&payload[headerChunk]);

    struct Case {
        const char* name;
        // Puts the damaged form at the given path; it may be something other than a regular file.
        std::function<void(const std::filesystem::path&)> make;
        bool playable;
        const char* says;  // in the error or the stop note
        int framesAtMost;  // -1: all 30
    };
    const std::vector<Case> cases = {
        {"zero-length file", [](auto& p) { WriteAll(p, {}); }, false, "empty", 0},
        {"a directory", [](auto& p) { std::filesystem::create_directory(p); }, false, "directory", 0},
        {"truncated prefix", [&](auto& p) { WriteAll(p, Bytes(file.begin(), file.begin() + 5)); }, false,
         "ends before its header", 0},
        {"not a demo", [&](auto& p) { WriteAll(p, Bytes(64, 'x')); }, false, "not a demo", 0},
        {"unknown (newer) version", [&](auto& p) { Repack(p, payload, DemoFormat::VERSION + 1); }, false, "newer version", 0},
        {"truncated header chunk", [&](auto& p) { Repack(p, Bytes(payload.begin(), payload.begin() + 20)); }, false,
         "header is damaged", 0},
        {"bad CRC in the header",
         [&](auto& p) {
             Bytes b = payload;
             // Flips one bit in the header's content and leaves its checksum alone. Without a
             // header nothing can be played, so the whole file is refused, unlike damage further
             // on.
             b[DemoFormat::CHUNK_HEAD_SIZE + 3] ^= 0x40;
             Repack(p, b);
         },
         false, "header is damaged", 0},
        {"cut chunk", [&](auto& p) { Repack(p, Bytes(payload.begin(), payload.end() - 30)); }, true, "ends inside a chunk", 29},
        {"bad CRC",
         [&](auto& p) {
             Bytes b = payload;
             // Forty bytes before the end is late in the payload: the chunks before it still pass
             // their checksums and play.
             b[b.size() - 40] ^= 0x01;
             Repack(p, b);
         },
         true, "checksum", 29},
        {"impossible chunk length",
         [&](auto& p) {
             Bytes b = payload;
             // Alters only the length of the third chunk. The reader cannot find the following
             // chunks without it, so it stops before the first frame.
             b[startChunk + 3] = 0x7F;
             Repack(p, b);
         },
         true, "impossible length", 0},
        {"file cut inside the compressed stream", [&](auto& p) { WriteAll(p, Bytes(file.begin(), file.end() - 25)); }, true, "",
         29},
        {"garbage compressed data after the header",
         [&](auto& p) {
             // The first half keeps the prefix and enough of the stream to unpack the header,
             // which is why this file still plays; the 40 bytes after it replace the rest of the
             // stream.
             Bytes b(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2));
             b.insert(b.end(), 40, 0xEE);
             WriteAll(p, b);
         },
         true, "", 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = dir / (std::string(c.name) + ".zqdemo");
        c.make(p);
        const Demo demo = Demo::Load(p);
        EXPECT_EQ(demo.IsPlayable(), c.playable) << demo.Error();
        // A playable file explains itself in its stop note, a refused one in its error.
        const std::string said = c.playable ? demo.StopNote() : demo.Error();
        EXPECT_FALSE(said.empty());
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        if (c.playable) {
            EXPECT_NE(said.find("played up to"), std::string::npos) << said;
            // An upper bound, as the number of frames lost depends on how they were grouped into
            // chunks.
            EXPECT_LE(demo.GetSummary().frames, c.framesAtMost);
            // The end of the round is written last, so a recording that stops early must not claim
            // to have one.
            EXPECT_FALSE(demo.GetSummary().ended);
        } else {
            EXPECT_TRUE(demo.Records().empty());
        }
    }
}

// A crash leaves the stream without its end: every flushed chunk still plays, and nothing is
// called damaged before the round's end was written.
TEST(DemoFile, AnUnclosedRecordingKeepsEveryFlushedSecond) {
    test::TempDir dir;
    const auto p = dir / "crash.zqdemo";
    {
        DemoWriter w(p, Header());
        // Frame times run from 0 to 2.4 s, so two full seconds, 20 frames, must be on disk
        // although the last part may still be in memory.
        for (int i = 0; i < 25; ++i) {
            w.Frame(0.1 * i, 0.1f);
            const std::uint8_t m[] = {1, static_cast<std::uint8_t>(i)};
            w.Received(m);
        }
        // The process dies here: copy what is on disk before the writer closes.
        std::filesystem::copy_file(p, dir / "copy.zqdemo");
    }
    // Reads the copy: the original was completed when the writer went out of scope.
    const Demo demo = Demo::Load(dir / "copy.zqdemo");
    ASSERT_TRUE(demo.IsPlayable()) << demo.Error();
    // Chunks go out once a second: the frames of the last second may be lost, no more.
    EXPECT_GE(demo.GetSummary().frames, 20);
    EXPECT_NE(demo.StopNote().find("ends inside the compressed stream"), std::string::npos) << demo.StopNote();
}

TEST(DemoLibrary, KeepsTheNewestAndTheMarked) {
    test::TempDir dir;
    DemoLibrary library(dir / "demos", 3);
    std::string why;
    ASSERT_TRUE(library.Ensure(why)) << why;
    std::vector<std::filesystem::path> made;
    for (int i = 0; i < 6; ++i) {
        const auto p = library.NewPath(1798884826993 + 1000LL * i, "ARENA");
        // The file has to exist, since listing and pruning work on files and the later request for
        // the same second must find the name taken.
        WriteAll(p, Bytes{1});
        made.push_back(p);
    }
    // Two rounds in the same second get two names.
    const auto twin = library.NewPath(1798884826993, "ARENA");
    // Only the name is requested and no file is made for it, so it does not count in the pruning
    // below.
    EXPECT_NE(twin, made[0]);
    EXPECT_EQ(made[0].filename().string(), "round-20270102-101346-ARENA.zqdemo");
    ASSERT_TRUE(library.SetMarked(made[0], true));
    // A path outside the library's folder is refused.
    EXPECT_FALSE(library.SetMarked(dir / "elsewhere.zqdemo", true));
    // Of the six files made[0] is marked and does not count towards the limit, so made[1] and
    // made[2] are the ones deleted.
    EXPECT_EQ(library.Prune(), 2);  // 5 unmarked, 3 kept
    const auto list = library.List();
    ASSERT_EQ(list.size(), 4u);
    // The list runs from newest to oldest, with the marked file in its place by age.
    EXPECT_EQ(list[0].path, made[5]);
    EXPECT_EQ(list[1].path, made[4]);
    EXPECT_EQ(list[2].path, made[3]);
    EXPECT_EQ(list[3].path, made[0]);
    EXPECT_TRUE(list[3].marked);
    ASSERT_TRUE(library.SetMarked(made[0], false));
    // Unmarked again, made[0] makes four files for a limit of three and is the oldest, so it goes.
    EXPECT_EQ(library.Prune(), 1);
    EXPECT_FALSE(std::filesystem::exists(made[0]));
}

}  // namespace
}  // namespace zq
