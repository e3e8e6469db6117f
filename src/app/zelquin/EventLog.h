#pragma once
// EventLog: what a player would see happen, as JSON Lines (one object per line, "t" = seconds
// of the frame clock): view changes, round start and end, gateway outcomes (endpoint and code
// only), error screens, sounds started. It also keeps the counts the closing summary prints. Without a file it
// only counts.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace zq {

class FrameClock;

class EventLog {
public:
    struct Round {
        std::vector<std::string> screens;  // views passed since the previous round ended
        std::string gameMode;
        double startSec = -1, endSec = -1;
        int score = 0, rank = 0, rankOf = 0;
        std::string ended;  // "game over", "connection lost", "cut off", ...
    };

    // Throws std::runtime_error when `path` cannot be written.
    EventLog(const FrameClock& clock, const std::string& path);

    void View(const std::string& name);
    void RoundStart(const std::string& gameMode);
    void RoundEnd(int score, int rank, int rankOf, double durationSec);
    void RoundLost();
    // The run stopped while a round was still being played: keeps the last score and rank seen.
    void RoundCutOff(int score, int rank, int rankOf);
    // The player left the round from the pause panel.
    void RoundLeft(int score, int rank, int rankOf);
    // A round has started and neither ended nor been lost.
    bool RoundRunning() const;
    void Gateway(const std::string& endpoint, const std::string& outcome);
    void ErrorScreen(const std::string& name);
    void Note(const std::string& type, const std::string& text);
    // A sound started: its level and pan, and the mixer's frame count when it was asked for
    // (the sound begins within the next mixed block).
    void Sound(const char* name, float gain, float pan, std::uint64_t frame, int sampleRate);
    // A repeating sound was asked to stop at that frame.
    void SoundStopped(const char* name, std::uint64_t frame);

    const std::vector<Round>& Rounds() const { return rounds_; }
    const std::vector<std::string>& ViewsSeen() const { return views_; }
    const std::string& LastView() const { return lastView_; }
    int RoundsEnded() const { return roundsEnded_; }

    static std::string Quote(const std::string& text);

private:
    void Write(const std::string& type, const std::string& fields);
    Round& Current();
    // Ends `r` now with `ended`, taking the screens passed since the last round.
    void Close(Round& r, const char* ended);
    // Ends a running round that did not reach game over, keeping the last score and rank seen.
    void Interrupt(const char* ended, const char* type, int score, int rank, int rankOf);

    const FrameClock& clock_;
    std::ofstream out_;
    std::vector<Round> rounds_;
    std::vector<std::string> views_;
    std::vector<std::string> pending_;  // views since the last round ended
    std::string lastView_;
    int roundsEnded_ = 0;
    bool closing_ = false;  // the last round ended; its screens run to the next main menu
};

}  // namespace zq
