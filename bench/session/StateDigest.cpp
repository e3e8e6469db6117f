// Replays message-processor inputs (the fuzz target's layout: chunks of [length][bytes], 255 =
// the rest) and prints one digest of the whole decoded state after every chunk, floats by their
// bits. Two builds that print the same lines decoded every message to the same state; this is
// how a faster decoder is shown to change nothing (see decode-diff.sh).
//   zq_state_digest [--dump] FILE...
// --dump prints the state itself instead of its digest, to see what differs.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/Log.h"
#include "runtime/VirtualFrameClock.h"
#include "shell/MathUtils.h"
#include "tests/support/EngineRig.h"

namespace {

using namespace zq;

// Gives the eight hex digits of the float's bits, 3f800000 for 1.0f. Decimal text could round two
// close values to the same digits; this also tells -0.0 from 0.0 and one NaN from another.
std::string Bits(float f) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", std::bit_cast<std::uint32_t>(f));
    return text;
}

std::string Bits(Vector2 v) { return Bits(v.x) + "," + Bits(v.y); }

// Each UTF-16 unit becomes its number and a dot, so "ab" gives "97.98." and the output stays ASCII
// whatever the name holds, unpaired surrogates included.
std::string Units(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += std::to_string(static_cast<int>(c)) + ".";
    return out;
}

// Bools and byte-sized integers print as numbers, not characters, because std::to_string promotes
// them. Floats must go through Bits instead, as here they would be rounded to six decimals.
std::string N(auto value) { return std::to_string(value); }

// Puts one worm on one line. The letter tags keep neighbouring values apart and show in a dump
// which of them differs.
std::string DescribeWorm(const Worm& w) {
    const auto& c = w.GetConfig();
    std::string s = "W" + w.Name() + " id" + N(c.id) + " t" + N(c.team) + " " + N(c.skin) + "/" + N(c.eyes) + "/" + N(c.mouth) +
                    "/" + N(c.hat) + "/" + N(c.glasses) + " n" + Units(c.name) + " v" + N(w.IsVisible()) + " a" + N(w.alive) +
                    " act" + N(w.IsActive()) + " s" + Bits(w.GetScore()) + " r" + Bits(w.GetSegmentRadius()) + " br" +
                    Bits(w.GetSegmentBoundingRadius()) + " h" + N(w.IsHaste()) + " o" + Bits(w.GetDrawnOpacity()) + " g" +
                    Bits(w.GetDrawnGlowExpand()) + " m" + Bits(w.GetMagnetOpacityDrawen()) + " f" +
                    Bits(w.GetFlexOpacityDrawen()) + " vel" + Bits(w.GetVelocityOpacityDrawen()) + " lab" + N(w.HasWormLabel()) +
                    " c" + N(w.GetPointsCount()) + " P";
    for (int i = 0; i < w.GetPointsCount(); ++i) {
        const auto k = static_cast<std::size_t>(i);
        s += Bits(w.PastPoints()[k]) + ";" + Bits(w.LastPoints()[k]) + ";" + Bits(w.DrawnPoints()[k]) + "|";
    }
    s += " A";
    for (const auto& [type, a] : w.GetAbilities())
        s += N(type) + ":" + N(a.type) + ":" + N(a.enabled) + ":" + Bits(a.percentDone) + ",";
    return s + "\n";
}

// Builds the text that main prints or digests. State left out here can differ between two builds
// unnoticed, and a change to the text changes the digests, so both builds must share the same
// wording.
std::string Describe(const Engine& e, const MessageProcessor& p, Texture& miniMap) {
    const auto& gp = e.GetGameParams();
    std::string s = "fc" + N(p.FrameCounter()) + " err" + N(p.LastErrorCode()) + " mode" + N(static_cast<int>(gp.gameMode)) +
                    " own" + N(gp.wormThisId) + " wr" + Bits(gp.worldRadius) + " wm" + Bits(gp.wormWeightMax) + " ws" +
                    Bits(gp.wormWeightSigma) + " vm" + Bits(e.GetViewMultiplier()) + " rank" + N(e.GetWormThisRank()) + "/" +
                    N(e.GetWormThisRankOf()) + " lerp" + Bits(e.GetServerFrameLerpTimeSec()) + " past" +
                    Bits(e.GetServerFramePastTimeSec()) + " last" + Bits(e.GetServerFrameLastTimeSec()) + " seq" +
                    N(e.GetServerFrameSequential()) + " state" + N(static_cast<int>(e.GetState())) + "\n";
    const auto& rr = e.GetRoundRecord();
    // A missing killer prints as "-", which keeps it apart from a killer with id 0.
    s += "RR" + N(rr.kills) + " " + N(rr.died) + " " + (rr.killerId ? N(*rr.killerId) : "-") + " " + Units(rr.killerName) + " " +
         N(rr.headshot) + " " + Bits(rr.deathHead) + " " + Bits(rr.deathRadius) + "\nST";
    for (const auto& pe : p.LastScoreTableModel().playerEntryList) s += N(pe.wormId) + ":" + N(pe.score) + ",";
    for (const auto& te : p.LastScoreTableModel().teamEntryList) s += N(te.teamId) + ":" + N(te.score) + ",";
    s += "\n" + DescribeWorm(e.GetWormThis());
    for (const auto& [id, w] : e.GetWormsDict()) s += N(id) + " " + DescribeWorm(*w);
    // The spare count and the iteration order of the portions are compared too, so a decoder that
    // recycles portions differently gives another text even if the same portions remain.
    s += "spares" + N(e.GetPortionsDict().SpareCount()) + "\n";
    for (const auto& entry : e.GetPortionsDict()) {
        const Portion& q = *entry.portion;
        const auto& c = q.GetConfig();
        s += "P" + N(entry.id) + " " + std::string(q.Name()) + " " + N(c.id) + "/" + N(c.team) + "/" + Bits(c.radius) + "/" +
             N(c.skin) + " v" + N(q.IsVisible()) + " act" + N(q.IsActive()) + " a" + N(q.alive) + " t" + Bits(q.targetPosition) +
             "," + Bits(q.targetRadius) + "," + Bits(q.targetOpacity) + " d" + Bits(q.GetDrawnPosition()) + "," +
             Bits(q.GetDrawnBaseRadius()) + "," + Bits(q.GetDrawnGlowRadius()) + "," + Bits(q.GetBoundingRadius()) + "," +
             Bits(q.GetDrawnOpacity()) + " ph" + Bits(q.GetGlowPhase()) + "," + Bits(q.GetSpinPhase()) + "\n";
    }
    // The pixels are folded into one number, so a dump shows that the mini-map differs but not
    // where. The product wraps modulo 2^64.
    std::uint64_t h = 1469598103934665603ULL;
    for (std::uint8_t b : miniMap.Pixels()) h = (h ^ b) * 1099511628211ULL;
    return s + "mini" + N(h) + "\n";
}

// The cast keeps a char above 127 from being sign-extended into the high bits where char is
// signed, so the digest does not depend on the platform's char.
std::uint64_t Digest(const std::string& s) {
    std::uint64_t h = 1469598103934665603ULL;
    for (char c : s) h = (h ^ static_cast<std::uint8_t>(c)) * 1099511628211ULL;
    return h;
}

}  // namespace

// Returns 2 when no file is named and 1 at the first file that cannot be opened, by which time the
// lines of the files before it are already printed.
int main(int argc, char** argv) {
    LogChannel::SetLevel(LogChannel::Level::Off);
    bool dump = false;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--dump") == 0) {
        dump = true;
        first = 2;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: zq_state_digest [--dump] FILE...\n");
        return 2;
    }
    for (int a = first; a < argc; ++a) {
        std::ifstream in(argv[a], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "zq_state_digest: cannot read %s\n", argv[a]);
            return 1;
        }
        const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), {});
        // Portions' phases come from the shared random source: both builds must start it alike.
        MathUtils::Seed(1);
        // Clock and rig are new for each file, so its lines do not depend on the files before it;
        // within a file, state carries over from chunk to chunk.
        VirtualFrameClock clock(0.05);
        test::EngineRig rig(clock);
        rig.engine.Prepare();
        std::size_t at = 0;
        int chunk = 0;
        while (at < data.size()) {
            std::size_t n = data[at++];
            // A length that runs past the end takes what is left: bytes 2 A B 5 C give the chunks
            // "A B" and "C". A length of 0, or 255 as the very last byte, gives an empty message,
            // which still gets its line.
            if (n == 255 || at + n > data.size()) n = data.size() - at;
            rig.processor.PushMessage(std::vector<std::uint8_t>(data.begin() + static_cast<std::ptrdiff_t>(at),
                                                                data.begin() + static_cast<std::ptrdiff_t>(at + n)));
            at += n;
            // The queued message is consumed before the frame runs and the engine updates, so
            // Describe sees the drawn values that follow from this message.
            rig.processor.Consume();
            rig.loop.RunFrame();
            rig.engine.UpdateDynamics();
            const std::string state = Describe(rig.engine, rig.processor, rig.miniMap);
            if (dump) {
                std::printf("== %s message %d\n%s", argv[a], chunk, state.c_str());
            } else {
                // The path is printed as given, so both builds must be run with the same file
                // arguments for their lines to match.
                std::printf("%s %d %016llx\n", argv[a], chunk, static_cast<unsigned long long>(Digest(state)));
            }
            ++chunk;
        }
    }
    return 0;
}
