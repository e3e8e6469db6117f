#pragma once
// `zelquin --replay-info FILE` and headless `zelquin --replay FILE`: a demo played into the
// engine and the game view on the demo's own clock, with no network. Pictures: a screenshot
// every few seconds (--screenshot-dir), a numbered PNG sequence at a fixed rate
// (--export-frames), or a video through ffmpeg (--export-video). With --frame-stats it plays in
// a window instead, one recorded frame per window frame at the frame-rate limit, and prints the
// window's frame figures: the same frames on every run, so two builds can be timed on one round.
#include <functional>
#include <string>

namespace zq {

class Demo;

class ReplayCommand {
public:
    static constexpr double SCREENSHOT_PERIOD_SEC = 10.0;

    struct Options {
        std::string file;
        std::string screenshotDir;
        std::string exportDir;
        int exportFps = 30;
        std::string exportVideo;
        int width = 1280, height = 720;
        std::string dataDir;        // the cache folder: the catalogue the last run kept, for the looks
        std::string resourcesHost;  // the address that cache was loaded from
        std::string language;       // empty: the system's
        std::string fontFamily;
        // "on" or "pixels": in a window, with frame figures (see FrameStats); empty: headless.
        std::string frameStats;
        int fps = 60;                         // the window's frame-rate limit; 0: none
        double seconds = 0;                   // stop this far into the demo; 0: play it all
        std::function<bool()> stopRequested;  // e.g. a signal arrived
    };

    // Prints the demo's header and summary as one JSON line; 0, or 1 when it is no demo.
    static int Info(const std::string& file);
    // 0 played to the end; 1 damaged (played up to the damage), unplayable or a picture failed.
    static int Play(const Options& options);
    // The program `name` on PATH; empty when there is none.
    static std::string FindProgram(const std::string& name);

private:
    static int PlayInWindow(const Options& options, const Demo& demo);
};

}  // namespace zq
