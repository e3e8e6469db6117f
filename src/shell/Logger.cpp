/*
 * Keeps one logger per name in a registry and forwards each message to the log channel of that
 * name. The registry is created on the first call, so static LOG references can be initialised in
 * any order.
 */
#include "shell/Logger.h"

#include <map>
#include <mutex>

#include "runtime/Log.h"

namespace zq {

// Reads the member, as the parameter is already moved from; name_ must stay declared before
// channel_.
Logger::Logger(std::string id, std::string name)
    : id_(std::move(id)), name_(std::move(name)), channel_(LogChannel::Get(name_)) {}

const Logger& Logger::GetLogger(const std::string& name) {
    // LoggerDict: loggers live until exit, so references handed out stay valid.
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<Logger>> loggerDict;
    std::lock_guard lock(mutex);
    auto& slot = loggerDict[name];
    if (!slot) slot = std::make_unique<Logger>(name, name);
    return *slot;
}

void Logger::Debug(std::string_view m) const { channel_->Debug(m); }
void Logger::Info(std::string_view m) const { channel_->Info(m); }
void Logger::Warn(std::string_view m) const { channel_->Warn(m); }
void Logger::Error(std::string_view m) const { channel_->Error(m); }
void Logger::Error(std::string_view m, const std::exception& e) const { channel_->Error(m, e); }

}  // namespace zq
