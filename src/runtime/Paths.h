#pragma once
// Where a program keeps its files: XDG base directories for the name it passes in.
//   config: $XDG_CONFIG_HOME/<name> (default ~/.config/<name>), file <name>.toml, with system
//           defaults in $XDG_CONFIG_DIRS/<name>/<name>.toml (default /etc/xdg)
//   data:   $XDG_DATA_HOME/<name>   (default ~/.local/share/<name>): what must not be lost
//   cache:  $XDG_CACHE_HOME/<name>  (default ~/.cache/<name>): what can be fetched again
//   state:  $XDG_STATE_HOME/<name>  (default ~/.local/state/<name>): reports, logs, recordings
// A data-dir override keeps data, cache and state in that one folder.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zq {

class Paths {
public:
    // From the environment for the program `appName`; a non-empty `dataDirOverride` replaces
    // the data, cache and state directories.
    static Paths FromEnvironment(const std::string& appName, const std::string& dataDirOverride = {});
    Paths(const std::string& appName, std::filesystem::path dataDir, std::filesystem::path configDir)
        : Paths(appName, dataDir, configDir, dataDir, dataDir) {}
    Paths(const std::string& appName, std::filesystem::path dataDir, std::filesystem::path configDir,
          std::filesystem::path cacheDir, std::filesystem::path stateDir)
        : dataDir_(std::move(dataDir)),
          configDir_(std::move(configDir)),
          cacheDir_(std::move(cacheDir)),
          stateDir_(std::move(stateDir)),
          appName_(appName) {}

    const std::filesystem::path& DataDir() const { return dataDir_; }
    const std::filesystem::path& ConfigDir() const { return configDir_; }
    const std::filesystem::path& CacheDir() const { return cacheDir_; }
    const std::filesystem::path& StateDir() const { return stateDir_; }
    std::filesystem::path DefaultConfigFile() const { return configDir_ / (appName_ + ".toml"); }
    // The system-wide defaults from $XDG_CONFIG_DIRS, most important first.
    std::vector<std::filesystem::path> SystemConfigFiles() const;
    // True when an override keeps everything in one folder.
    bool IsSingleFolder() const { return dataDir_ == cacheDir_ && dataDir_ == stateDir_; }

    // Creates the data, cache and state directories (mode 0700 for new folders); throws
    // std::runtime_error with the path and the reason when that fails.
    void EnsureDataDir() const;

    // Moves files a program kept in an older place. Each `from` that exists goes to `to`:
    // renamed when `to` is absent, a folder merged entry by entry into an existing one. What
    // cannot move without overwriting stays where it is. Returns one line per source found, for
    // the log.
    struct Move {
        std::filesystem::path from;
        std::filesystem::path to;
    };
    struct Moved {
        bool complete;     // false: something stayed behind
        std::string line;  // "moved A to B" or "kept A: B already holds it"
    };
    static std::vector<Moved> MoveOnce(const std::vector<Move>& moves);

    // The XDG rule: the variable when it holds an absolute path, else $HOME + fallback.
    static std::filesystem::path XdgDir(const char* variable, const char* homeFallback);
    static std::filesystem::path HomeDir();
    // The folder of the running program (/proc/self/exe); empty when it cannot be read.
    static std::filesystem::path ExecutableDir();
    static std::filesystem::path ExecutablePath();
    // Where a program's read-only data folder `name` is, in the order looked at: beside the
    // program, in the install prefix's data folder (`dataFromBindir` is that folder relative to
    // the program's, e.g. "../share/<app>"), and in a build tree's "generated/" a few folders up.
    // No build path is compiled in, so an installed program never depends on the tree it came
    // from. The first candidate holding `marker` wins; empty when none does.
    static std::vector<std::filesystem::path> DataCandidates(const std::string& name, const std::string& dataFromBindir);
    static std::filesystem::path FindData(const std::string& name, const std::string& marker, const std::string& dataFromBindir);
    // The user's message language as the POSIX locale names it: the first entry of LANGUAGE,
    // else the first non-empty of LC_ALL, LC_MESSAGES and LANG ("ru_RU.UTF-8"); empty when none
    // is set. LANGUAGE is ignored under the "C" and "POSIX" locales, as gettext does.
    static std::string MessagesLocale();

private:
    std::filesystem::path dataDir_;
    std::filesystem::path configDir_;
    std::filesystem::path cacheDir_;
    std::filesystem::path stateDir_;
    std::string appName_;
};

}  // namespace zq
