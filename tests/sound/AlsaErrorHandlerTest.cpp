// alsa-lib's complaints about a device it cannot open reach the log, at debug level and under
// their own channel, and never stderr as raw "ALSA lib" lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "runtime/Log.h"
#include "runtime/audio/SdlAudioDevice.h"

namespace zq {
namespace {

// Everything written to stderr while a device is opened on a PCM that alsa-lib cannot know.
std::string OpenUnknownPcm(LogChannel::Level level) {
    LogChannel::SetLevel(level);
    testing::internal::CaptureStderr();
    {
        const auto device = SdlAudioDevice::OpenOrNull();
        EXPECT_EQ(device->DriverName(), "none");
    }
    return testing::internal::GetCapturedStderr();
}

TEST(AlsaErrorHandlerTest, AFailedOpenIsLoggedAtDebugAndNeverPrintedRaw) {
    ::setenv("SDL_AUDIODRIVER", "alsa", 1);
    ::setenv("AUDIODEV", "zq-no-such-pcm", 1);
    const std::string debug = OpenUnknownPcm(LogChannel::Level::Debug);
    if (debug.find("not available") != std::string::npos) GTEST_SKIP() << "SDL has no ALSA driver here: " << debug;

    EXPECT_NE(debug.find("[AlsaErrorHandler] "), std::string::npos) << debug;
    EXPECT_NE(debug.find("Unknown PCM zq-no-such-pcm"), std::string::npos) << debug;
    EXPECT_NE(debug.find("[SdlAudioDevice] no audio device: ALSA"), std::string::npos) << debug;
    const std::string info = OpenUnknownPcm(LogChannel::Level::Info);
    EXPECT_EQ(info.find("AlsaErrorHandler"), std::string::npos) << info;
    EXPECT_NE(info.find("[SdlAudioDevice] no audio device"), std::string::npos) << info;
    for (const std::string& text : {debug, info}) {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) EXPECT_NE(line.rfind("ALSA lib", 0), 0u) << line;
    }
}

}  // namespace
}  // namespace zq
