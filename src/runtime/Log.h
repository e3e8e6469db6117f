#pragma once
// Named log channels over spdlog; the game's Logger wraps these. spdlog itself stays in Log.cpp.
#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace zq {

class LogChannel {
public:
    enum class Level { Debug, Info, Warn, Error, Off };

    // The channel of that name, created on first use; the same object afterwards.
    static std::shared_ptr<LogChannel> Get(const std::string& name);
    // Level for every channel, existing and future ("debug", "info", "warn", "error", "off").
    static void SetLevel(Level level);
    static bool ParseLevel(std::string_view text, Level& out);
    // The level's name as ParseLevel reads it and log lines show it.
    static std::string_view LevelName(Level level);

    void Debug(std::string_view message) const;
    void Info(std::string_view message) const;
    void Warn(std::string_view message) const;
    void Error(std::string_view message) const;
    void Error(std::string_view message, const std::exception& failure) const;

    const std::string& Name() const { return name_; }

    explicit LogChannel(std::string name, std::shared_ptr<void> sink);

private:
    std::string name_;
    std::shared_ptr<void> sink_;  // the spdlog logger, type-erased to keep spdlog out of this header
};

}  // namespace zq
