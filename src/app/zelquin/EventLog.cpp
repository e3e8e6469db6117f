/*
 * Turns what happens in the app into JSON lines and, at the same time, into lists of views and
 * rounds kept in memory. Each event passes through Write, which does nothing without a file, while
 * the lists grow either way. Views collect in pending_ until a round closes and takes them. After
 * a finished or lost round, closing_ sends further views to that same round until the main menu is
 * reached.
 */
#include "app/zelquin/EventLog.h"

#include <cstdio>
#include <stdexcept>

#include "runtime/FrameClock.h"

namespace zq {

EventLog::EventLog(const FrameClock& clock, const std::string& path) : clock_(clock) {
    if (path.empty()) return;
    out_.open(path, std::ios::out | std::ios::trunc);
    if (!out_) throw std::runtime_error("cannot write the event log " + path);
}

std::string EventLog::Quote(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// The fields are finished JSON text, either empty or starting with a comma, because they are
// pasted in right after the type. Callers must quote their own strings; the type is quoted here.
void EventLog::Write(const std::string& type, const std::string& fields) {
    if (!out_.is_open()) return;
    char t[32];
    std::snprintf(t, sizeof t, "%.3f", clock_.TimeSecPrecise());
    out_ << "{\"t\":" << t << ",\"type\":" << Quote(type) << fields << "}\n";
    out_.flush();  // a killed program leaves every line it wrote
}

// Gives the open round, or starts one when there is none or the last has closed. Another call may
// grow the vector, so the reference must not be kept.
EventLog::Round& EventLog::Current() {
    if (rounds_.empty() || rounds_.back().endSec >= 0 || !rounds_.back().ended.empty()) rounds_.emplace_back();
    return rounds_.back();
}

void EventLog::View(const std::string& name) {
    lastView_ = name;
    views_.push_back(name);
    if (closing_) {
        // A finished round keeps its screens until the player is back on the menu.
        rounds_.back().screens.push_back(name);
        if (name == "MainMenuView") {
            closing_ = false;
            // The menu closes one round's screens and opens the next one's, so it appears in both
            // lists.
            pending_ = {name};
        }
    } else {
        pending_.push_back(name);
    }
    Write("view", ",\"name\":" + Quote(name));
}

void EventLog::RoundStart(const std::string& gameMode) {
    Round& r = Current();
    r.gameMode = gameMode;
    r.startSec = clock_.TimeSecPrecise();
    Write("round_start", ",\"gameMode\":" + Quote(gameMode));
}

void EventLog::Close(Round& r, const char* ended) {
    r.endSec = clock_.TimeSecPrecise();
    r.ended = ended;
    // Replaces the round's screens, so this has to happen before closing_ lets View append to
    // them.
    r.screens = pending_;
    pending_.clear();
}

void EventLog::RoundEnd(int score, int rank, int rankOf, double durationSec) {
    Round& r = Current();
    Close(r, "game over");
    // An end without a recorded start gets one worked out: ending at 62 s after 20 s of play gives
    // 42 s.
    if (r.startSec < 0) r.startSec = r.endSec - durationSec;
    r.score = score;
    r.rank = rank;
    r.rankOf = rankOf;
    closing_ = true;
    ++roundsEnded_;
    char fields[160];
    std::snprintf(fields, sizeof fields, ",\"score\":%d,\"rank\":%d,\"of\":%d,\"durationSec\":%.2f", score, rank, rankOf,
                  durationSec);
    Write("round_end", fields);
}

void EventLog::RoundLost() {
    // A connection lost before the round started opens a round here, whose startSec stays -1.
    Close(Current(), "connection lost");
    closing_ = true;
    ++roundsEnded_;
    Write("round_lost", "");
}

bool EventLog::RoundRunning() const { return !rounds_.empty() && rounds_.back().startSec >= 0 && rounds_.back().ended.empty(); }

void EventLog::Interrupt(const char* ended, const char* type, int score, int rank, int rankOf) {
    // Makes a repeated or late call harmless. Unlike RoundEnd and RoundLost, an interrupted round
    // does not raise roundsEnded_ or set closing_, so the views after it count toward the next
    // round.
    if (!RoundRunning()) return;
    Round& r = rounds_.back();
    Close(r, ended);
    r.score = score;
    r.rank = rank;
    r.rankOf = rankOf;
    char fields[96];
    std::snprintf(fields, sizeof fields, ",\"score\":%d,\"rank\":%d,\"of\":%d", score, rank, rankOf);
    Write(type, fields);
}

void EventLog::RoundCutOff(int score, int rank, int rankOf) { Interrupt("cut off", "round_cut_off", score, rank, rankOf); }

void EventLog::RoundLeft(int score, int rank, int rankOf) {
    Interrupt("left by the player", "round_left", score, rank, rankOf);
}

void EventLog::Gateway(const std::string& endpoint, const std::string& outcome) {
    Write("gateway", ",\"endpoint\":" + Quote(endpoint) + ",\"outcome\":" + Quote(outcome));
}

void EventLog::ErrorScreen(const std::string& name) { Write("error_screen", ",\"name\":" + Quote(name)); }

void EventLog::Note(const std::string& type, const std::string& text) { Write(type, ",\"text\":" + Quote(text)); }

void EventLog::Sound(const char* name, float gain, float pan, std::uint64_t frame, int sampleRate) {
    char fields[200];
    std::snprintf(fields, sizeof fields, ",\"gain\":%.3f,\"pan\":%.3f,\"frame\":%llu,\"rate\":%d", gain, pan,
                  static_cast<unsigned long long>(frame), sampleRate);
    Write("sound", ",\"name\":" + Quote(name) + fields);
}

void EventLog::SoundStopped(const char* name, std::uint64_t frame) {
    Write("sound_stop", ",\"name\":" + Quote(name) + ",\"frame\":" + std::to_string(frame));
}

}  // namespace zq
