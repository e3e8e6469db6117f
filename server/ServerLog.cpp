#include "server/ServerLog.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace zq::server {

spdlog::logger& ServerLog::Get(const std::string& name) {
    std::string full = "server." + name;
    if (auto existing = spdlog::get(full)) return *existing;
    try {
        auto logger = spdlog::stderr_color_mt(full);
        return *logger;
    } catch (const spdlog::spdlog_ex&) {
        // Another thread registered it first.
        return *spdlog::get(full);
    }
}

}  // namespace zq::server
