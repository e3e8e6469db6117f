#pragma once
// `zelquin --replay-info FILE` and headless `zelquin --replay FILE`: a demo played into the
// engine and the game view on the demo's own clock, with no network. Pictures: a screenshot
// every few seconds (--screenshot-dir), a numbered PNG sequence at a fixed rate
// (--export-frames), or a video through ffmpeg (--export-video).
#include <string>

namespace zq {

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
    };

    // Prints the demo's header and summary as one JSON line; 0, or 1 when it is no demo.
    static int Info(const std::string& file);
    // 0 played to the end; 1 damaged (played up to the damage), unplayable or a picture failed.
    static int Play(const Options& options);
    // The program `name` on PATH; empty when there is none.
    static std::string FindProgram(const std::string& name);
};

}  // namespace zq
