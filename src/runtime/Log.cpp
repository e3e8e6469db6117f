/*
 * Hands out named log channels that write to stderr through one shared sink. A single registry
 * holds the channels, the sink and the current level; its mutex guards creating channels and
 * changing the level, while logging goes straight to the channel's spdlog logger. The level names
 * in log lines come from LevelName, so they match what ParseLevel accepts.
 */
#include "runtime/Log.h"

#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace zq {
namespace {

// NO_COLOR (any non-empty value) turns colour off; spdlog already leaves it off when stderr is
// not a terminal.
spdlog::color_mode ColourMode() {
    const char* no = std::getenv("NO_COLOR");
    return no && *no ? spdlog::color_mode::never : spdlog::color_mode::automatic;
}

// The level as --log-level spells it ("warn", not spdlog's "warning"), padded to five.
class LevelFlag : public spdlog::custom_flag_formatter {
public:
    // The padding lines up the text that follows: "warn" gets one space, "error" none.
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
        std::string_view name = LogChannel::LevelName(FromSpd(msg.level));
        dest.append(name.data(), name.data() + name.size());
        for (std::size_t i = name.size(); i < 5; ++i) dest.push_back(' ');
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelFlag>(); }

private:
    // LogChannel has no trace or critical level, so they show as debug and error.
    static LogChannel::Level FromSpd(spdlog::level::level_enum level) {
        switch (level) {
            case spdlog::level::trace:
            case spdlog::level::debug: return LogChannel::Level::Debug;
            case spdlog::level::info: return LogChannel::Level::Info;
            case spdlog::level::warn: return LogChannel::Level::Warn;
            case spdlog::level::err:
            case spdlog::level::critical: return LogChannel::Level::Error;
            default: return LogChannel::Level::Off;
        }
    }
};

// `level` is kept here so that a channel created after SetLevel starts at the chosen level; until
// then it is info.
struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<LogChannel>> channels;
    spdlog::sink_ptr sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>(ColourMode());
    spdlog::level::level_enum level = spdlog::level::info;
};

// Built on first use, so a channel can be requested even during static initialisation.
Registry& TheRegistry() {
    static Registry r;
    return r;
}

// Nothing checks this cast: the pointer has to come from an spdlog::logger, as the ones stored by
// Get do.
spdlog::logger& AsLogger(const std::shared_ptr<void>& p) { return *static_cast<spdlog::logger*>(p.get()); }

spdlog::level::level_enum ToSpd(LogChannel::Level level) {
    switch (level) {
        case LogChannel::Level::Debug: return spdlog::level::debug;
        case LogChannel::Level::Info: return spdlog::level::info;
        case LogChannel::Level::Warn: return spdlog::level::warn;
        case LogChannel::Level::Error: return spdlog::level::err;
        case LogChannel::Level::Off: return spdlog::level::off;
    }
    return spdlog::level::info;
}

}  // namespace

LogChannel::LogChannel(std::string name, std::shared_ptr<void> sink) : name_(std::move(name)), sink_(std::move(sink)) {}

std::shared_ptr<LogChannel> LogChannel::Get(const std::string& name) {
    Registry& r = TheRegistry();
    // Lookup and insertion share one lock, so two threads asking for a new name get the same
    // channel.
    std::lock_guard lock(r.mutex);
    auto it = r.channels.find(name);
    if (it != r.channels.end()) return it->second;
    auto logger = std::make_shared<spdlog::logger>(name, r.sink);
    logger->set_level(r.level);
    auto formatter = std::make_unique<spdlog::pattern_formatter>();
    // The flag is added before the pattern is set, because set_pattern compiles the text and has
    // to know '*' by then.
    formatter->add_flag<LevelFlag>('*').set_pattern("%H:%M:%S.%e %^%*%$ [%n] %v");
    logger->set_formatter(std::move(formatter));
    auto channel = std::make_shared<LogChannel>(name, std::static_pointer_cast<void>(logger));
    r.channels.emplace(name, channel);
    return channel;
}

void LogChannel::SetLevel(Level level) {
    Registry& r = TheRegistry();
    // Holding the lock over both steps leaves no gap: a new channel either starts at the new level
    // or is already in the map for the loop.
    std::lock_guard lock(r.mutex);
    r.level = ToSpd(level);
    for (auto& [name, channel] : r.channels) AsLogger(channel->sink_).set_level(r.level);
}

std::string_view LogChannel::LevelName(Level level) {
    switch (level) {
        case Level::Debug: return "debug";
        case Level::Info: return "info";
        case Level::Warn: return "warn";
        case Level::Error: return "error";
        case Level::Off: return "off";
    }
    return "off";
}

// Only the exact lower-case names match: "WARN" and "warning" give false and leave `out`
// unchanged.
bool LogChannel::ParseLevel(std::string_view text, Level& out) {
    if (text == "debug") out = Level::Debug;
    else if (text == "info") out = Level::Info;
    else if (text == "warn") out = Level::Warn;
    else if (text == "error") out = Level::Error;
    else if (text == "off") out = Level::Off;
    else return false;
    return true;
}

// The text is passed as an argument, not as the format, so braces in it are printed as they stand.
void LogChannel::Debug(std::string_view m) const { AsLogger(sink_).debug("{}", m); }
void LogChannel::Info(std::string_view m) const { AsLogger(sink_).info("{}", m); }
void LogChannel::Warn(std::string_view m) const { AsLogger(sink_).warn("{}", m); }
void LogChannel::Error(std::string_view m) const { AsLogger(sink_).error("{}", m); }
void LogChannel::Error(std::string_view m, const std::exception& e) const { AsLogger(sink_).error("{}: {}", m, e.what()); }

}  // namespace zq
