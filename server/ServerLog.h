#pragma once
// Named spdlog loggers for the practice server (one per class, created on first use).

#include <spdlog/logger.h>

#include <memory>
#include <string>

namespace zq::server {

class ServerLog {
public:
    static spdlog::logger& Get(const std::string& name);
};

}  // namespace zq::server
