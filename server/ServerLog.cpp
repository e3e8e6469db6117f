/*
 * Hands out spdlog loggers registered under the prefix "server." and keeps one level for them all.
 * Get asks spdlog's registry first and builds a logger only on a miss, starting it at the stored
 * level. SetLevel changes both that stored level and the loggers already registered.
 */
#include "server/ServerLog.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>

namespace zq::server {

namespace {
std::atomic<int> serverLevel{spdlog::level::info};
}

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
        auto logger = spdlog::stderr_color_mt(full);
        // The client's line format, so that a program embedding the server writes one format.
        logger->set_pattern("%H:%M:%S.%e %^%-5l%$ [%n] %v");
        logger->set_level(static_cast<spdlog::level::level_enum>(serverLevel.load()));
        return *logger;
    } catch (const spdlog::spdlog_ex&) {
        // Another thread registered it first.
        return *spdlog::get(full);
    }
}

}  // namespace zq::server
