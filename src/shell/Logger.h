#pragma once
// The logging front end of every class: one named logger per class, held in a static LOG.
//   static const Logger& LOG = Logger::GetLogger("Engine");
// Never pass a token, password or platform key into a message.
#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace zq {

class LogChannel;

class Logger {
public:
    // The logger registered under `name`, created on first use.
    static const Logger& GetLogger(const std::string& name);

    void Debug(std::string_view message) const;
    void Info(std::string_view message) const;
    void Warn(std::string_view message) const;
    void Error(std::string_view message) const;
    void Error(std::string_view message, const std::exception& failure) const;

    const std::string& id() const { return id_; }
    const std::string& name() const { return name_; }

    Logger(std::string id, std::string name);

private:
    std::string id_;
    std::string name_;
    std::shared_ptr<LogChannel> channel_;
};

}  // namespace zq
