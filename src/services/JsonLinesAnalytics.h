#pragma once
// The built-in analytics service: one JSON object per line in a file of the data directory,
//   {"time":"2026-12-24T04:52:10.125Z","event":"game_end","params":{"durationSec":42.5}}
// appended and flushed per event. Past MAX_FILE_BYTES the file moves to "<name>.1" (one older
// generation is kept). A file that cannot be written is logged once and then left alone.
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "services/AnalyticsSink.h"

namespace zq {

class JsonLinesAnalytics final : public AnalyticsSink {
public:
    static constexpr const char* FILE_NAME = "analytics.jsonl";
    static constexpr std::uintmax_t MAX_FILE_BYTES = 4u * 1024u * 1024u;

    explicit JsonLinesAnalytics(std::filesystem::path file);

    void LogEvent(const std::string& name, const AnalyticsParams& params) override;
    // This service learns the user from the "login" event alone.
    void SetUserId(const std::optional<std::string>&) override {}

    const std::filesystem::path& File() const { return file_; }

    // The ISO 8601 UTC time of now, with milliseconds.
    static std::string UtcTimestamp();
    // {"a":1,"b":"x"} in the given order.
    static std::string ParamsObject(const AnalyticsParams& params);

private:
    bool Open();
    std::filesystem::path file_;
    std::ofstream out_;
    std::uintmax_t size_ = 0;
    bool failed_ = false;
};

}  // namespace zq
