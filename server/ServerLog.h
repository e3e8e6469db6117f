#pragma once
// Named spdlog loggers for the practice server (one per class, created on first use).

#include <spdlog/logger.h>

#include <memory>
#include <string>

namespace zq::server {

class ServerLog {
public:
    static spdlog::logger& Get(const std::string& name);
    // Level of every server logger, existing and future; false for an unknown level name.
    static bool SetLevel(const std::string& level);
};

}  // namespace zq::server
