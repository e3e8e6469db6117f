#include "server/ServerLog.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cstdlib>

namespace zq::server {

namespace {
std::atomic<int> serverLevel{spdlog::level::info};

// The level as --log-level spells it ("warn", not spdlog's "warning"), padded to five: the
// client's line format, so that a program embedding the server writes one format.
class LevelFlag : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
        const char* name = msg.level <= spdlog::level::debug  ? "debug"
                           : msg.level == spdlog::level::info ? "info "
                           : msg.level == spdlog::level::warn ? "warn "
                                                              : "error";
        dest.append(name, name + 5);
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelFlag>(); }
};
}  // namespace

bool ServerLog::SetLevel(const std::string& level) {
    spdlog::level::level_enum parsed;
    if (level == "debug") parsed = spdlog::level::debug;
    else if (level == "info") parsed = spdlog::level::info;
    else if (level == "warn") parsed = spdlog::level::warn;
    else if (level == "error") parsed = spdlog::level::err;
    else if (level == "off") parsed = spdlog::level::off;
    else return false;
    // Stored before the walk, so that a logger registered after the walk starts at the new level.
    serverLevel = parsed;
    spdlog::apply_all([parsed](const std::shared_ptr<spdlog::logger>& logger) {
        // Matches at position 0 only, which leaves an embedding program's own loggers at their
        // level.
        if (logger->name().rfind("server.", 0) == 0) logger->set_level(parsed);
    });
    return true;
}

spdlog::logger& ServerLog::Get(const std::string& name) {
    std::string full = "server." + name;
    if (auto existing = spdlog::get(full)) return *existing;
    try {
        // NO_COLOR turns colour off; spdlog leaves it off when stderr is not a terminal.
        const char* noColour = std::getenv("NO_COLOR");
        auto logger =
            spdlog::stderr_color_mt(full, noColour && *noColour ? spdlog::color_mode::never : spdlog::color_mode::automatic);
        auto formatter = std::make_unique<spdlog::pattern_formatter>();
        formatter->add_flag<LevelFlag>('*').set_pattern("%H:%M:%S.%e %^%*%$ [%n] %v");
        logger->set_formatter(std::move(formatter));
        logger->set_level(static_cast<spdlog::level::level_enum>(serverLevel.load()));
        return *logger;
    } catch (const spdlog::spdlog_ex&) {
        // Another thread registered it first.
        return *spdlog::get(full);
    }
}

}  // namespace zq::server
