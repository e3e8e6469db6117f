#pragma once
// Command-line flags over a TOML file over built-in defaults.
//
// Every setting has a flag "--some-name" and, unless it is command-line only, the TOML key
// "some_name". A target variable holds the built-in default when it is registered; Parse
// overwrites it with the system files' values, then the file's, then the flag's. The file is the
// one given with "--config FILE", else the default file when it exists. A program whose settings
// are all command-line only has no --config. CLI11 and toml++ stay in the .cpp.
//
// Every program shares one shape: --help (wrapped to the terminal) and --version print and exit
// 0; a usage error is one line "<program>: <text> (see --help)" on stderr with exit 2.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zq {

class ConfigParser {
public:
    struct Options {
        bool cliOnly = false;  // no TOML key
        bool secret = false;   // neither the value nor its default is ever shown
        // Returns an empty text when the value is acceptable, else the reason (without the value).
        std::function<std::string(const std::string&)> validate = {};
        std::string shownDefault = {};  // replaces the default in --help when not empty
        std::optional<double> min = std::nullopt;  // numeric settings
        std::optional<double> max = std::nullopt;
        bool aboveMin = false;               // the value must be greater than min, not equal
        std::vector<std::string> choices = {};  // text settings: the only values accepted
    };

    struct Result {
        enum class Action { Run, Exit };
        Action action = Action::Run;
        int exitCode = 0;       // 0 after --help, 2 for a bad flag, file or value
        std::string message;    // help text, or a one-line error
        std::vector<std::string> warnings;  // notes for the log; unknown keys are errors
        std::string configFile;             // the file that was read, empty when none
    };

    ConfigParser(std::string program, std::string description);
    ~ConfigParser();
    ConfigParser(const ConfigParser&) = delete;
    ConfigParser& operator=(const ConfigParser&) = delete;

    ConfigParser& AddString(const std::string& name, std::string& target, const std::string& help, Options options);
    ConfigParser& AddInt(const std::string& name, int& target, const std::string& help, Options options);
    ConfigParser& AddDouble(const std::string& name, double& target, const std::string& help, Options options);
    // A switch: "--name" turns it on ("--name=false" off); TOML takes true/false.
    ConfigParser& AddBool(const std::string& name, bool& target, const std::string& help, Options options);

    // Same, with default options.
    ConfigParser& AddString(const std::string& name, std::string& target, const std::string& help);
    ConfigParser& AddInt(const std::string& name, int& target, const std::string& help);
    ConfigParser& AddDouble(const std::string& name, double& target, const std::string& help);
    ConfigParser& AddBool(const std::string& name, bool& target, const std::string& help);

    // "--log-level" with the names log lines show: debug, info, warn, error, off.
    ConfigParser& AddLogLevel(std::string& target, Options options);
    // A positional argument (e.g. a URL after the command); empty when not given.
    ConfigParser& AddPositional(const std::string& name, std::string& target, const std::string& help);

    // The file read when no --config is given; a missing default file is not an error.
    void SetDefaultConfigFile(std::string path);
    // Files of system-wide defaults, most important first, read under the user's file; missing
    // ones are skipped.
    void SetSystemConfigFiles(std::vector<std::string> paths);
    // The line --version prints, e.g. "game 1.2.0 (revision 10200)".
    void SetVersion(std::string line);
    // The standard version line: "<program> <version> (revision <code>)".
    static std::string VersionLine(const std::string& program, const std::string& version, const std::string& revision);

    Result Parse(int argc, const char* const* argv);
    std::string Help() const;

    static std::string TomlKey(const std::string& name);

    // Wraps help text to `width` columns; a continued option line lines up under its
    // description, a continued paragraph under its first word.
    static std::string Wrap(const std::string& text, int width);
    // The width of the terminal on stdout, else $COLUMNS, else 80 (kept within 40..160).
    static int TerminalWidth();

    // The one way every program ends early. Help goes to stdout with 0; a usage error is one
    // line "<program>: <text>" on stderr with 2; a failure at run time the same line with 1.
    static constexpr int EXIT_USAGE = 2;
    static constexpr int EXIT_FAILURE_RUN = 1;
    int Finish(const Result& result) const;
    int UsageError(const std::string& text) const;
    int Failure(const std::string& text) const;
    const std::string& Program() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zq
