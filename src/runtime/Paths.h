#pragma once
// Where a program keeps its files: XDG base directories for the name it passes in.
//   data:   $XDG_DATA_HOME/<name>   (default ~/.local/share/<name>), or --data-dir
//   config: $XDG_CONFIG_HOME/<name> (default ~/.config/<name>), file <name>.toml
#include <filesystem>
#include <optional>
#include <string>

namespace zq {

class Paths {
public:
    // From the environment for the program `appName`; a non-empty `dataDirOverride` replaces
    // the data directory.
    static Paths FromEnvironment(const std::string& appName, const std::string& dataDirOverride = {});
    Paths(const std::string& appName, std::filesystem::path dataDir, std::filesystem::path configDir)
        : dataDir_(std::move(dataDir)), configDir_(std::move(configDir)), configFileName_(appName + ".toml") {}

    const std::filesystem::path& DataDir() const { return dataDir_; }
    const std::filesystem::path& ConfigDir() const { return configDir_; }
    std::filesystem::path DefaultConfigFile() const { return configDir_ / configFileName_; }

    // Creates the data directory (mode 0700 for new folders); throws std::runtime_error with the
    // path and the reason when that fails.
    void EnsureDataDir() const;

    // The XDG rule: the variable when it holds an absolute path, else $HOME + fallback.
    static std::filesystem::path XdgDir(const char* variable, const char* homeFallback);
    static std::filesystem::path HomeDir();
    // The folder of the running program (/proc/self/exe); empty when it cannot be read.
    static std::filesystem::path ExecutableDir();
    // The user's message language as the POSIX locale names it: the first non-empty of
    // LC_ALL, LC_MESSAGES and LANG ("ru_RU.UTF-8"); empty when none is set.
    static std::string MessagesLocale();

private:
    std::filesystem::path dataDir_;
    std::filesystem::path configDir_;
    std::string configFileName_;
};

}  // namespace zq
