/*
 * Replays recorded frames by walking the demo's records with a cursor. A prepare call picks a
 * frame record, sets the clock's next step and limits the feed to the records before the following
 * frame. Feed then hands out that range, so each prepare must be followed by one Feed before the
 * next, or the messages between are skipped. Steering is held over from one Feed to the next.
 */
#include "demo/DemoPlayer.h"

#include <vector>

#include "demo/Demo.h"
#include "demo/DemoClock.h"
#include "session/Engine.h"
#include "session/MessageProcessor.h"

namespace zq {

using Kind = Demo::Record::Kind;

DemoPlayer::DemoPlayer(const Demo& demo, Engine& engine, MessageProcessor& processor, DemoClock& clock)
    : demo_(demo), engine_(engine), processor_(processor), clock_(clock), startSec_(demo.StartSec()) {}

bool DemoPlayer::Start() {
    // A refusal leaves the cursor and counters as they were.
    if (!engine_.BeginPlayback()) return false;
    engine_.SetMessageProcessor(&processor_);
    cursor_ = feedEnd_ = 0;
    positionSec_ = 0.0;
    framesPlayed_ = messagesFed_ = 0;
    prepared_ = false;
    sentPending_ = false;
    return true;
}

std::size_t DemoPlayer::NextFrameIndex(std::size_t from) const {
    const auto& records = demo_.Records();
    while (from < records.size() && records[from].kind != Kind::Frame) ++from;
    return from;
}

bool DemoPlayer::AtEnd() const { return NextFrameIndex(cursor_) >= demo_.Records().size(); }

bool DemoPlayer::PrepareFrame() {
    const auto& records = demo_.Records();
    const std::size_t frame = NextFrameIndex(cursor_);
    if (frame >= records.size()) return false;
    const Demo::Record& r = records[frame];
    clock_.SetNext(r.timeSec, r.deltaSec);
    positionSec_ = r.timeSec - startSec_;
    cursor_ = frame + 1;
    feedEnd_ = NextFrameIndex(cursor_);
    prepared_ = true;
    return true;
}

// Frames are merged while the next record is also a frame. With records F0 F1 F2 M F3, a call at
// F0 moves on to F2 and leaves M to be fed with it; a Sent record ends the run as well.
bool DemoPlayer::PrepareCoarseFrame() {
    const auto& records = demo_.Records();
    const double from = clock_.TimeSecPrecise();
    std::size_t frame = NextFrameIndex(cursor_);
    if (frame >= records.size()) return false;
    // The last frame before one that carries something.
    for (;;) {
        const std::size_t next = NextFrameIndex(frame + 1);
        if (next != frame + 1 || next >= records.size()) break;
        frame = next;
    }
    const Demo::Record& r = records[frame];
    // The step must cover the skipped frames: from 10.0 to 10.5 it is 0.5 s. Before the first
    // frame the clock has no earlier replayed time to measure from, so the recorded length is
    // used.
    clock_.SetNext(r.timeSec, static_cast<float>(framesPlayed_ == 0 ? r.deltaSec : r.timeSec - from));
    positionSec_ = r.timeSec - startSec_;
    cursor_ = frame + 1;
    feedEnd_ = NextFrameIndex(cursor_);
    prepared_ = true;
    return true;
}

void DemoPlayer::Feed() {
    if (!prepared_) return;
    prepared_ = false;
    ++framesPlayed_;
    // The live engine sent after its step: the byte is in place from the next frame on.
    if (sentPending_) engine_.ApplyRecordedControlData(sent_);
    sentPending_ = false;
    const auto& records = demo_.Records();
    for (; cursor_ < feedEnd_; ++cursor_) {
        const Demo::Record& r = records[cursor_];
        if (r.kind == Kind::Received) {
            const auto bytes = demo_.Bytes(r);
            processor_.PushMessage(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
            ++messagesFed_;
        } else if (r.kind == Kind::Sent && r.size > 0) {
            // Later records overwrite this, so the last byte sent during a frame wins.
            sent_ = demo_.Bytes(r).back();
            sentPending_ = true;
        }
    }
}

double DemoPlayer::PositionSec() const { return positionSec_; }
double DemoPlayer::DurationSec() const { return demo_.GetSummary().durationSec; }

}  // namespace zq
