/*
 * Turns command-line arguments and TOML files into values written straight into the caller's
 * variables. Registration records each setting in Impl and binds it to a CLI11 app, which collects
 * flags as unconverted text or a bool. Parse then reads system files, the user's file and finally
 * the flags, passing each value through Assign, so a later source overwrites an earlier one. The
 * app is disposable: Rebuild recreates it from the recorded settings whenever help text or options
 * may have changed. Errors travel back as text and become a Result with exit code 2; the Finish,
 * UsageError and Failure methods print and hand back the exit code.
 */
#include "runtime/ConfigParser.h"

#include "runtime/Log.h"

#include <CLI/CLI.hpp>
#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <sstream>
#include <variant>

#include <sys/ioctl.h>
#include <unistd.h>

namespace zq {

namespace {
// Names the type behind Setting::target. Assign and CurrentText cast the void pointer by this
// value, so the two must agree.
enum class Kind { STRING, INT, DOUBLE, BOOL };

// The reason is phrased to follow a subject, as in "--port " or "setting 'port' " followed by
// "must be an integer".
struct ValueError {
    std::string reason;
};

// Every usage error ends by pointing at --help.
std::string WithHelpHint(const std::string& text) {
    // A text that already ends in the hint is returned unchanged. ReadFile's "unknown setting"
    // message carries it, and Parse's fail helper passes every message through here, so the hint
    // would otherwise appear twice.
    static const std::string HINT = " (see --help)";
    if (text.size() >= HINT.size() && text.compare(text.size() - HINT.size(), HINT.size(), HINT) == 0) return text;
    return text + HINT;
}
}  // namespace

// The registered settings are the lasting record; app and the CLI::Option pointers are derived
// from them and are replaced by every Rebuild.
struct ConfigParser::Impl {
    struct Setting {
        std::string name;
        Kind kind;
        // Not owned. It points at the caller's variable, which must outlive every later Parse or
        // Help call.
        void* target;
        Options options;
        // CLI11 only fills this text; conversion waits for Assign. That lets flags be parsed
        // first, to find --config, yet be applied last.
        std::string raw;       // the flag's text
        bool rawBool = false;  // the switch's value
        // Belongs to the current app. Bind refreshes it on each Rebuild, and Parse uses its count
        // to tell whether the flag was given.
        CLI::Option* option = nullptr;
    };

    std::string program;
    std::string description;
    std::string defaultConfigFile;
    std::string configFlag;
    std::vector<std::unique_ptr<Setting>> settings;  // stable addresses for CLI11's bindings
    struct Positional {
        std::string name;
        std::string* target;
        std::string help;
    };
    // CLI11 is bound to the caller's string behind target, not to these elements, so the vector
    // may reallocate freely.
    std::vector<Positional> positionals;
    std::vector<std::string> systemFiles;
    std::string versionLine;
    bool versionFlag = false;
    std::unique_ptr<CLI::App> app;
    // Null when no setting may come from a file. Parse takes that as the signal to read no files
    // at all, system ones included.
    CLI::Option* configOption = nullptr;

    bool HasFileSettings() const {
        return std::any_of(settings.begin(), settings.end(), [](const auto& s) { return !s->options.cliOnly; });
    }

    // Rebuild runs in the body, after all members are initialised, so an app exists before the
    // first Add calls Bind.
    Impl(std::string p, std::string d) : program(std::move(p)), description(std::move(d)) { Rebuild(); }

    // Reads the target as it stands now, so the default shown in help is whatever the variable
    // holds when Bind runs.
    static std::string CurrentText(const Setting& s) {
        switch (s.kind) {
            case Kind::STRING: return *static_cast<std::string*>(s.target);
            case Kind::INT: return std::to_string(*static_cast<int*>(s.target));
            case Kind::DOUBLE: {
                // A stream prints 0.5 as "0.5", where std::to_string would give "0.500000".
                std::ostringstream out;
                out << *static_cast<double*>(s.target);
                return out.str();
            }
            case Kind::BOOL: return *static_cast<bool*>(s.target) ? "true" : "false";
        }
        return {};
    }

    static std::string DefaultText(const Setting& s) {
        // Tested first, so a secret setting stays hidden even if it also has a shownDefault.
        if (s.options.secret) return "(hidden)";
        if (!s.options.shownDefault.empty()) return s.options.shownDefault;
        std::string text = CurrentText(s);
        // The quotes make an empty default visible as "" in the help.
        if (s.kind == Kind::STRING) return "\"" + text + "\"";
        return text;
    }

    // CLI11 fixes help texts when an option is added, so a changed default file, version line or
    // system file list needs a new app. Registering a setting binds only its own flag; --config
    // and the footer appear at the next Rebuild, which Parse and Help both perform.
    void Rebuild() {
        app = std::make_unique<CLI::App>(description, program);
        app->set_help_flag("-h,--help", "Print this help and exit");
        app->get_formatter()->column_width(34);
        if (!versionLine.empty()) app->add_flag("--version", versionFlag, "Print the version and exit");
        // The previous option died with the old app, so the pointer must not survive when --config
        // is not added again.
        configOption = nullptr;
        const bool files = HasFileSettings();
        if (files)
            configOption = app->add_option("--config", configFlag,
                                           "TOML settings file (default: " +
                                               (defaultConfigFile.empty() ? std::string("none") : defaultConfigFile) + ")")
                               ->type_name("FILE");
        for (auto& p : positionals) app->add_option(p.name, *p.target, p.help)->type_name("");
        for (auto& s : settings) Bind(*s);
        if (!files) return;
        std::string footer =
            "Settings not marked [flag only] can also be written in the TOML file as\n"
            "  some_name = value    (the flag's name with '_' for '-')\n"
            "A flag wins over the file, the file over the system-wide defaults";
        // Only the most important system file is named: one file gives " (a.toml)", two or more
        // give " (a.toml, ...)".
        if (!systemFiles.empty()) footer += " (" + systemFiles.front() + (systemFiles.size() > 1 ? ", ..." : "") + ")";
        footer += ", and those over the built-in default.";
        app->footer(footer);
    }

    void Bind(Setting& s) {
        const std::string flag = "--" + s.name;
        const std::string desc = HelpOf(s);
        if (s.kind == Kind::BOOL) {
            s.option = app->add_flag(flag, s.rawBool, desc);
        } else {
            s.option = app->add_option(flag, s.raw, desc);
            // Every non-switch is bound to a string, so CLI11 cannot tell the real type; the label
            // is set here for the help.
            s.option->type_name(s.kind == Kind::STRING ? "TEXT" : s.kind == Kind::INT ? "INT" : "NUMBER");
        }
    }

    std::string HelpOf(const Setting& s) const {
        // at() throws for an unknown name, so Add must store the help text before it calls Bind.
        std::string text = helpTexts.at(s.name);
        text += " (default: " + DefaultText(s) + ")";
        if (s.options.cliOnly) text += " [flag only]";
        return text;
    }

    std::map<std::string, std::string> helpTexts;

    // Flag names are converted to key form and compared, so "log_level" finds --log-level, while a
    // key spelt with '-' matches nothing. Command-line-only settings also give null; ReadFile
    // tells the two cases apart.
    Setting* Find(const std::string& tomlKey) {
        for (auto& s : settings)
            if (!s->options.cliOnly && TomlKey(s->name) == tomlKey) return s.get();
        return nullptr;
    }

    // Converts, validates and stores; the error text never contains a secret value.
    std::optional<ValueError> Assign(Setting& s, const std::variant<std::string, long long, double, bool>& value) {
        // The variant's type reflects the source: flags arrive as text or a switch's bool, TOML
        // values with their own type. Each case writes to the target only after its last check, so
        // a rejected value leaves the variable as it was.
        switch (s.kind) {
            case Kind::STRING: {
                // Nothing is converted to text: a TOML line such as name = 5 is refused for a
                // string setting.
                const auto* text = std::get_if<std::string>(&value);
                if (!text) return ValueError{"must be a text"};
                if (!s.options.choices.empty() &&
                    std::find(s.options.choices.begin(), s.options.choices.end(), *text) == s.options.choices.end()) {
                    std::string list;
                    for (const auto& c : s.options.choices) list += (list.empty() ? "" : ", ") + c;
                    return ValueError{"must be one of " + list};
                }
                // Runs after the choices test, so the validator sees only listed values when
                // choices exist.
                if (s.options.validate)
                    if (std::string why = s.options.validate(*text); !why.empty()) return ValueError{why};
                *static_cast<std::string*>(s.target) = *text;
                return std::nullopt;
            }
            case Kind::INT: {
                long long v = 0;
                if (const auto* i = std::get_if<long long>(&value)) {
                    v = *i;
                } else if (const auto* text = std::get_if<std::string>(&value)) {
                    const char* begin = text->data();
                    const char* end = begin + text->size();
                    // The whole text must be consumed: "12" passes, while "12x" stops early and "
                    // 12" or "+12" does not start as a number. A value too large for long long
                    // also ends here, through ec.
                    auto [ptr, ec] = std::from_chars(begin, end, v);
                    if (ec != std::errc() || ptr != end || text->empty()) return ValueError{"must be an integer"};
                } else {
                    return ValueError{"must be an integer"};
                }
                // The int limits are checked before the cast below, which would otherwise change
                // the value. With no bounds set, 3000000000 yields "must be an integer that fits
                // in 32 bits".
                if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max() ||
                    OutOfRange(s.options, static_cast<double>(v)))
                    return ValueError{RangeText(s.options, true)};
                *static_cast<int*>(s.target) = static_cast<int>(v);
                return std::nullopt;
            }
            case Kind::DOUBLE: {
                double v = 0;
                if (const auto* d = std::get_if<double>(&value)) {
                    v = *d;
                } else if (const auto* i = std::get_if<long long>(&value)) {
                    // Lets a TOML file write 5 where 5.0 is meant.
                    v = static_cast<double>(*i);
                } else if (const auto* text = std::get_if<std::string>(&value)) {
                    char* end = nullptr;
                    // strtod reports overflow through errno but does not clear it on success, so
                    // an older error would be mistaken for a failure of this call.
                    errno = 0;
                    v = std::strtod(text->c_str(), &end);
                    if (text->empty() || end != text->c_str() + text->size() || errno != 0)
                        return ValueError{"must be a number"};
                } else {
                    return ValueError{"must be a number"};
                }
                // strtod and TOML both accept inf and nan. NaN must be stopped here because every
                // comparison with it is false, so OutOfRange would let it through.
                if (!std::isfinite(v)) return ValueError{"must be a finite number"};
                if (OutOfRange(s.options, v)) return ValueError{RangeText(s.options, false)};
                *static_cast<double*>(s.target) = v;
                return std::nullopt;
            }
            case Kind::BOOL: {
                // Text is not accepted: a switch arrives as rawBool, and a quoted "true" in TOML
                // is an error.
                const auto* b = std::get_if<bool>(&value);
                if (!b) return ValueError{"must be true or false"};
                *static_cast<bool*>(s.target) = *b;
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // Both bounds are inclusive unless aboveMin is set, which affects only the lower one. With min
    // 0 and aboveMin, 0 is rejected and 0.1 accepted; a missing bound does not restrict.
    static bool OutOfRange(const Options& o, double v) {
        if (o.min && (o.aboveMin ? v <= *o.min : v < *o.min)) return true;
        return o.max && v > *o.max;
    }
    static std::string Number(double v) {
        std::ostringstream out;
        out << v;
        return out.str();
    }
    // Says what is accepted, in the words that fit the bounds that exist.
    static std::string RangeText(const Options& o, bool integer) {
        // With min 1 and max 10 an integer setting gives "must be an integer between 1 and 10";
        // with aboveMin it becomes "above 1 and at most 10".
        const std::string kind = integer ? "an integer " : "";
        if (o.min && o.max && !o.aboveMin) return "must be " + kind + "between " + Number(*o.min) + " and " + Number(*o.max);
        if (o.min && o.max) return "must be " + kind + "above " + Number(*o.min) + " and at most " + Number(*o.max);
        if (o.min) return "must be " + kind + (o.aboveMin ? "above " : "of at least ") + Number(*o.min);
        if (o.max) return "must be " + kind + "of at most " + Number(*o.max);
        // Without bounds, an integer gets here only by failing the int limits in Assign.
        return integer ? "must be an integer that fits in 32 bits" : "must be a finite number";
    }

    // Applies one TOML file; the reason when it cannot be read or holds a bad setting.
    std::optional<std::string> ReadFile(const std::string& file) {
        // Values are stored key by key, so settings handled before a bad one keep what the file
        // gave them even though an error is returned.
        toml::table table;
        try {
            table = toml::parse_file(file);
        } catch (const toml::parse_error& e) {
            // parse_error derives from std::exception, so it has to be caught first or the line
            // and column would be lost.
            const auto& at = e.source().begin;
            return "config file " + file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " +
                   std::string(e.description());
        } catch (const std::exception& e) {
            return "config file " + file + ": " + e.what();
        }
        // Only top-level keys are looked at. A [section] arrives as a single key holding a table,
        // and is refused as unknown or as an unsupported type.
        for (auto&& [key, node] : table) {
            const std::string k(key.str());
            Setting* s = Find(k);
            if (!s) {
                // A misspelt key would otherwise be silently ignored.
                for (const auto& other : settings)
                    if (TomlKey(other->name) == k)
                        return "config file " + file + ": setting '" + k + "' can only be given as --" + other->name;
                return "config file " + file + ": unknown setting '" + k + "' (see --help)";
            }
            // value_exact does no conversion, so 1 stays an integer and never becomes true or 1.0
            // here; Assign decides what a setting accepts. Arrays, tables and dates match none of
            // the four types.
            std::variant<std::string, long long, double, bool> value;
            if (auto v = node.value_exact<std::string>()) value = *v;
            else if (auto i = node.value_exact<std::int64_t>()) value = static_cast<long long>(*i);
            else if (auto d = node.value_exact<double>()) value = *d;
            else if (auto b = node.value_exact<bool>()) value = *b;
            else return "config file " + file + ": setting '" + k + "' has an unsupported type";
            if (auto err = Assign(*s, value)) return "config file " + file + ": setting '" + k + "' " + err->reason;
        }
        return std::nullopt;
    }

    // A duplicate name throws before anything is changed. It is a logic_error because it stems
    // from the registering code, not from user input.
    ConfigParser& Add(ConfigParser& self, const std::string& name, Kind kind, void* target, const std::string& help,
                      Options options) {
        for (auto& s : settings)
            if (s->name == name) throw std::logic_error("setting --" + name + " registered twice");
        helpTexts[name] = help;
        // The Setting lives on the heap, so the addresses Bind gives to CLI11 stay valid when the
        // pointer moves into the vector.
        auto s = std::make_unique<Setting>(Setting{name, kind, target, std::move(options), {}, false, nullptr});
        Bind(*s);
        settings.push_back(std::move(s));
        return self;
    }
};

ConfigParser::ConfigParser(std::string program, std::string description)
    : impl_(std::make_unique<Impl>(std::move(program), std::move(description))) {}

// Defined here because unique_ptr needs the complete Impl to destroy it, and the header only
// declares that type.
ConfigParser::~ConfigParser() = default;

std::string ConfigParser::TomlKey(const std::string& name) {
    std::string key = name;
    std::replace(key.begin(), key.end(), '-', '_');
    return key;
}

// The typed reference and the Kind are paired here, as in the other Add methods, which keeps the
// later void pointer casts valid. Only the address is kept.
ConfigParser& ConfigParser::AddString(const std::string& name, std::string& target, const std::string& help, Options o) {
    return impl_->Add(*this, name, Kind::STRING, &target, help, std::move(o));
}
ConfigParser& ConfigParser::AddInt(const std::string& name, int& target, const std::string& help, Options o) {
    return impl_->Add(*this, name, Kind::INT, &target, help, std::move(o));
}
ConfigParser& ConfigParser::AddDouble(const std::string& name, double& target, const std::string& help, Options o) {
    return impl_->Add(*this, name, Kind::DOUBLE, &target, help, std::move(o));
}
ConfigParser& ConfigParser::AddBool(const std::string& name, bool& target, const std::string& help, Options o) {
    return impl_->Add(*this, name, Kind::BOOL, &target, help, std::move(o));
}

ConfigParser& ConfigParser::AddString(const std::string& n, std::string& t, const std::string& h) {
    return AddString(n, t, h, Options{});
}
ConfigParser& ConfigParser::AddInt(const std::string& n, int& t, const std::string& h) { return AddInt(n, t, h, Options{}); }
ConfigParser& ConfigParser::AddDouble(const std::string& n, double& t, const std::string& h) {
    return AddDouble(n, t, h, Options{});
}
ConfigParser& ConfigParser::AddBool(const std::string& n, bool& t, const std::string& h) { return AddBool(n, t, h, Options{}); }

ConfigParser& ConfigParser::AddLogLevel(std::string& target, Options options) {
    // Choices passed by the caller are dropped in favour of the names LogChannel gives its levels;
    // the other options are kept.
    options.choices.clear();
    for (auto level : {LogChannel::Level::Debug, LogChannel::Level::Info, LogChannel::Level::Warn, LogChannel::Level::Error,
                       LogChannel::Level::Off})
        options.choices.emplace_back(LogChannel::LevelName(level));
    return AddString("log-level", target, "Log level: debug, info, warn, error or off", std::move(options));
}

ConfigParser& ConfigParser::AddPositional(const std::string& name, std::string& target, const std::string& help) {
    // Recorded for later rebuilds as well as added to the current app, since the next Rebuild
    // discards that app.
    impl_->positionals.push_back({name, &target, help});
    impl_->app->add_option(name, target, help)->type_name("");
    return *this;
}

void ConfigParser::SetDefaultConfigFile(std::string path) {
    impl_->defaultConfigFile = std::move(path);
    impl_->Rebuild();  // the --config help names the default
}

void ConfigParser::SetSystemConfigFiles(std::vector<std::string> paths) {
    impl_->systemFiles = std::move(paths);
    impl_->Rebuild();
}

void ConfigParser::SetVersion(std::string line) {
    // The --version flag exists only while this line is non-empty, so the app must be rebuilt for
    // it to appear or vanish.
    impl_->versionLine = std::move(line);
    impl_->Rebuild();
}

std::string ConfigParser::VersionLine(const std::string& program, const std::string& version, const std::string& revision) {
    return program + " " + version + " (revision " + revision + ")";
}

std::string ConfigParser::Help() const {
    // Picks up everything registered since the last build, --config included. The method can be
    // const because only the object behind impl_ changes.
    impl_->Rebuild();
    return Wrap(impl_->app->help(), TerminalWidth());
}

int ConfigParser::TerminalWidth() {
    int width = 0;
    winsize ws{};
    // The size is asked for only when stdout is a terminal; a reported width of 0 counts as
    // unknown and falls through to COLUMNS.
    if (::isatty(STDOUT_FILENO) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) width = ws.ws_col;
    if (width == 0)
        if (const char* columns = std::getenv("COLUMNS"); columns && *columns) width = std::atoi(columns);
    // atoi gives 0 for text that is not a number, so a malformed COLUMNS ends up at 80 as well.
    if (width <= 0) width = 80;
    return std::clamp(width, 40, 160);
}

// Works line by line: each is cut at the last space that fits, and the remainder is indented and
// measured again until it fits or holds no usable space.
std::string ConfigParser::Wrap(const std::string& text, int width) {
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        // For a blank line find_first_not_of returns npos; min turns that into the line's size.
        const std::size_t lead = std::min(line.find_first_not_of(' '), line.size());
        std::size_t indent = lead;
        // An option line: names, two or more spaces, then the description.
        if (lead < line.size() && line[lead] == '-') {
            // In "  --name TEXT    Some help" the single space before TEXT is passed over and the
            // wider gap found, so indent becomes the column of "Some".
            const std::size_t gap = line.find("  ", lead);
            if (gap != std::string::npos) indent = std::min(line.find_first_not_of(' ', gap), line.size());
        }
        // At width 80 a description starting at column 34 is kept, since 68 fits. At width 60 it
        // is not, and an option line led by 2 spaces continues at column 6.
        if (indent * 2 > static_cast<std::size_t>(width)) indent = lead + 4;  // too deep to be useful
        while (static_cast<int>(line.size()) > width) {
            // Searching starts at index width itself: a space there is dropped, leaving a piece of
            // exactly width characters.
            std::size_t cut = line.rfind(' ', static_cast<std::size_t>(width));
            // No space fits, so the cut moves to the first one beyond the width and the long word
            // sticks out. A cut at or before indent is not usable: it would emit only padding, and
            // the remainder, indented again, would never get shorter.
            if (cut == std::string::npos || cut <= indent) cut = line.find(' ', static_cast<std::size_t>(width));
            if (cut == std::string::npos || cut <= indent) break;  // one word longer than the line
            out += line.substr(0, cut) + "\n";
            const std::size_t next = std::min(line.find_first_not_of(' ', cut), line.size());
            line = std::string(indent, ' ') + line.substr(next);
        }
        out += line + "\n";
    }
    // getline hides whether the last line ended in a newline, so the one added above is taken off
    // again when the input had none.
    if (!text.empty() && text.back() != '\n' && !out.empty()) out.pop_back();
    return out;
}

const std::string& ConfigParser::Program() const { return impl_->program; }

int ConfigParser::Finish(const Result& result) const {
    // The message is passed as an argument rather than as the format, so a '%' in it prints
    // literally.
    std::fprintf(result.exitCode == 0 ? stdout : stderr, "%s\n", result.message.c_str());
    return result.exitCode;
}

// Adds the --help hint, which Failure leaves out because a run-time error is not about usage. Both
// return the code for the caller to exit with.
int ConfigParser::UsageError(const std::string& text) const {
    std::fprintf(stderr, "%s: %s\n", impl_->program.c_str(), WithHelpHint(text).c_str());
    return EXIT_USAGE;
}

int ConfigParser::Failure(const std::string& text) const {
    std::fprintf(stderr, "%s: %s\n", impl_->program.c_str(), text.c_str());
    return EXIT_FAILURE_RUN;
}

// Resets the previous run's state, lets CLI11 collect the flags, answers --help and --version,
// then applies files and flags in rising priority. The first error ends it, and targets assigned
// before that point keep their new values.
ConfigParser::Result ConfigParser::Parse(int argc, const char* const* argv) {
    Impl& im = *impl_;
    Result result;
    auto fail = [&](const std::string& text) {
        result.action = Result::Action::Exit;
        result.exitCode = 2;
        result.message = im.program + ": " + WithHelpHint(text);
        return result;
    };

    // Rebuilt so that the defaults shown by --help are the registered ones and Parse can be repeated.
    for (auto& s : im.settings) {
        s->raw.clear();
        s->rawBool = false;
    }
    // Positionals are bound directly to the caller's strings, so they are emptied here; text the
    // caller put there beforehand does not act as a default.
    for (auto& p : im.positionals) p.target->clear();
    im.versionFlag = false;
    im.configFlag.clear();
    im.Rebuild();
    try {
        im.app->parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help by throwing too, with exit code 0. The text is then taken from the
        // app and wrapped rather than read from the exception.
        if (e.get_exit_code() == 0) {
            result.action = Result::Action::Exit;
            result.exitCode = 0;
            result.message = Wrap(im.app->help(), TerminalWidth());
            return result;
        }
        std::string what = e.what();
        // One line: CLI11 may add a second one pointing at --help.
        if (const auto nl = what.find('\n'); nl != std::string::npos) what.erase(nl);

        // CLI11 may echo a flag's value; never let a secret through.
        for (auto& s : im.settings)
            if (s->options.secret && !s->raw.empty())
                for (std::size_t at; (at = what.find(s->raw)) != std::string::npos;) what.replace(at, s->raw.size(), "***");
        return fail(what);
    }

    // Answered before any file is read, so --version works even with a broken settings file.
    if (im.versionFlag) {
        result.action = Result::Action::Exit;
        result.exitCode = 0;
        result.message = im.versionLine;
        return result;
    }

    // The system-wide defaults, least important first, then the file, then the flags on top.
    std::string file = im.configFlag;
    // Counting uses, rather than testing for empty text, lets an explicit --config replace the
    // default file even when its path is empty; such a path is then skipped below.
    const bool explicitFile = im.configOption && im.configOption->count() > 0;
    if (!explicitFile) file = im.defaultConfigFile;
    std::error_code ec;
    std::vector<std::pair<std::string, bool>> files;  // path, must exist
    if (im.configOption) {
        // Walked backwards because later files overwrite earlier ones: for system files {A, B} the
        // reading order is B, A, then the user's file.
        for (auto it = im.systemFiles.rbegin(); it != im.systemFiles.rend(); ++it) files.emplace_back(*it, false);
        files.emplace_back(file, explicitFile);
    }
    for (const auto& [path, mustExist] : files) {
        // Optional files that are missing, or whose existence cannot be determined, are passed
        // over; the error_code overload keeps exists from throwing.
        if (path.empty() || (!mustExist && !std::filesystem::exists(path, ec))) continue;
        // A file named with --config must exist and be a regular file, so a directory is refused
        // here with a clear message.
        if (mustExist && !std::filesystem::is_regular_file(path, ec))
            return fail("config file " + path + " does not exist or is not a file");
        if (auto failure = im.ReadFile(path)) return fail(*failure);
        result.configFile = path;  // the last one read: the user's when there is one
    }

    for (auto& s : im.settings) {
        // A flag that was not given leaves the value from the files or the built-in default. Going
        // by the count means an option given with empty text still counts as given.
        if (!s->option || s->option->count() == 0) continue;
        std::variant<std::string, long long, double, bool> value;
        if (s->kind == Kind::BOOL) value = s->rawBool;
        else value = s->raw;
        if (auto err = im.Assign(*s, value)) return fail("--" + s->name + " " + err->reason);
    }
    // Reached only on success, with action still Run and exitCode still 0 from the Result
    // defaults.
    return result;
}

}  // namespace zq
