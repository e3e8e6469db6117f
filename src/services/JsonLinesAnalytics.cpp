/*
 * Turns each analytics event into one line of text and appends it, opening the file at the first
 * event instead of in the constructor. LogEvent builds the line, moves a full file aside, then
 * writes and flushes. Open serves both the first opening and the one after a move, and takes size_
 * from the disk, so the limit also counts what earlier runs wrote. Once an opening fails, failed_
 * stays set and later events are dropped.
 */
#include "services/JsonLinesAnalytics.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "runtime/Json.h"
#include "shell/Logger.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("JsonLinesAnalytics");
}

JsonLinesAnalytics::JsonLinesAnalytics(std::filesystem::path file) : file_(std::move(file)) {}

std::string JsonLinesAnalytics::UtcTimestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms));
    return text;
}

std::string JsonLinesAnalytics::ParamsObject(const AnalyticsParams& params) {
    std::string out = "{";
    for (const auto& [key, value] : params) {
        if (out.size() > 1) out += ',';
        out += Json::Quote(key) + ':' + value.ToJson();
    }
    return out + '}';
}

bool JsonLinesAnalytics::Open() {
    if (out_.is_open()) return true;
    std::error_code ec;
    const auto existing = std::filesystem::file_size(file_, ec);
    size_ = ec ? 0 : existing;
    out_.open(file_, std::ios::app | std::ios::binary);
    return out_.is_open();
}

void JsonLinesAnalytics::LogEvent(const std::string& name, const AnalyticsParams& params) {
    if (failed_) return;
    if (!Open()) {
        failed_ = true;
        LOG.Warn("Cannot write analytics events to " + file_.string());
        return;
    }
    const std::string line = "{\"time\":" + Json::Quote(UtcTimestamp()) + ",\"event\":" + Json::Quote(name) +
                             ",\"params\":" + ParamsObject(params) + "}\n";
    // An empty file takes a line of any length, so one long event cannot move an empty file. With
    // size_ at 4194300, a 10-byte line would end past 4194304 and goes to a new file.
    if (size_ > 0 && size_ + line.size() > MAX_FILE_BYTES) {
        // Closing comes first because Open returns at once while the stream is open. If the rename
        // fails, Open finds the old file again and the event is still appended to it.
        out_.close();
        std::error_code ec;
        std::filesystem::rename(file_, file_.string() + ".1", ec);
        if (!Open()) {
            failed_ = true;
            LOG.Warn("Cannot write analytics events to " + file_.string());
            return;
        }
    }
    out_ << line;
    out_.flush();
    size_ += line.size();
}

}  // namespace zq
