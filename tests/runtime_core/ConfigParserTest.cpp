/*
 * Drives the settings parser through its public calls: options are bound to variables, Parse gets
 * an argument vector, and the tests then read those variables and the returned Result. Values come
 * in layers, from a variable's initial value through the system files and the user's file up to
 * the flags. Errors come back as an Exit result with code 2 and a message. The fixture gives each
 * test its own folder and parser, so writing default.toml there is enough to have it read; the
 * tests without it build their own parser and write no files.
 */
#include "runtime/ConfigParser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "tests/support/TempDir.h"

namespace zq {
namespace {

// The initial values double as the defaults, because the parser is bound to these very fields. The
// token is 32 characters long, so it meets the rule that its own option sets.
struct Settings {
    std::string url = "https://default.example";
    std::string token = "DEFAULTDEFAULTDEFAULTDEFAULT0000";
    int count = 3;
    double rate = 0.5;
    bool fast = false;
    bool headless = false;
};

struct ConfigFixture : ::testing::Test {
    test::TempDir dir;
    Settings s;
    // Declared after the settings it is bound to, so it is destroyed before them.
    ConfigParser parser{"prog", "test program"};

    void SetUp() override {
        parser.AddString("base-url", s.url, "a URL");
        parser.AddString("token", s.token, "a secret",
                         ConfigParser::Options{.secret = true, .validate = [](const std::string& v) {
                                                   // An empty string means accepted; any other text
                                                   // becomes part of the error message.
                                                   return v.size() == 32 ? std::string() : std::string("must be 32 characters");
                                               }});
        parser.AddInt("count", s.count, "a count", ConfigParser::Options{.min = 0, .max = 10});
        parser.AddDouble("rate", s.rate, "a rate");
        parser.AddBool("fast", s.fast, "a switch");
        // A flag-only option is still known by name in a file, so its key there gets an error of
        // its own rather than counting as an unknown setting.
        parser.AddBool("headless", s.headless, "flag only", ConfigParser::Options{.cliOnly = true});
        // Only the path is set here. The file does not exist until a test writes it, and most
        // tests run without it.
        parser.SetDefaultConfigFile((dir / "default.toml").string());
    }

    // The stream is a temporary that closes at the end of its statement, so the text is on disk
    // before the path is returned. An existing file is replaced, which lets one test reuse a name.
    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }

    ConfigParser::Result Parse(std::vector<std::string> args) {
        // The program name must go in before the pointers are collected, since inserting moves the
        // strings they point into.
        args.insert(args.begin(), "prog");
        std::vector<const char*> argv;
        for (auto& a : args) argv.push_back(a.c_str());
        return parser.Parse(static_cast<int>(argv.size()), argv.data());
    }
};

TEST_F(ConfigFixture, FlagBeatsFileBeatsDefault) {
    // The file spells the option base-url with an underscore, and gives rate as the integer 2
    // although it is bound to a double.
    const std::string file = Write("c.toml", "base_url = \"https://file.example\"\ncount = 7\nrate = 2\nfast = true\n");
    auto r = Parse({"--config", file, "--count", "9"});
    ASSERT_EQ(r.action, ConfigParser::Result::Action::Run) << r.message;
    EXPECT_EQ(s.url, "https://file.example");  // file over default
    EXPECT_EQ(s.count, 9);                     // flag over file
    EXPECT_DOUBLE_EQ(s.rate, 2.0);             // an integer is a fine number
    EXPECT_TRUE(s.fast);
    EXPECT_EQ(s.token, "DEFAULTDEFAULTDEFAULTDEFAULT0000");  // untouched default
    EXPECT_EQ(r.configFile, file);

    // The file still says fast = true, so only the explicit value in the flag can turn it off.
    auto off = Parse({"--config", file, "--fast=false"});
    ASSERT_EQ(off.action, ConfigParser::Result::Action::Run) << off.message;
    EXPECT_FALSE(s.fast);
}

TEST_F(ConfigFixture, DefaultFileIsOptionalButReadWhenPresent) {
    auto none = Parse({});
    EXPECT_EQ(none.action, ConfigParser::Result::Action::Run);
    EXPECT_TRUE(none.configFile.empty());
    // Written after SetUp named the path and after one Parse has run, so this shows that each
    // Parse looks for the file anew.
    Write("default.toml", "count = 4\n");
    auto r = Parse({});
    ASSERT_EQ(r.action, ConfigParser::Result::Action::Run) << r.message;
    EXPECT_EQ(s.count, 4);
}

TEST_F(ConfigFixture, BadInputIsAOneLineErrorWithExitCode2) {
    struct Case {
        std::string toml;               // written to bad.toml and passed with --config when not empty
        std::vector<std::string> args;
        std::string expectInMessage;
    };
    const std::vector<Case> cases = {
        {"count = \n", {}, "bad.toml:1"},                          // TOML syntax, with file and line
        {"count = \"many\"\n", {}, "'count' must be an integer"},  // wrong type in the file
        {"count = 11\n", {}, "between 0 and 10"},                  // out of range in the file
        {"headless = true\n", {}, "can only be given as --headless"},  // flag-only key
        {"cuont = 4\n", {}, "unknown setting 'cuont'"},                // misspelt key
        {"", {"--count", "x"}, "--count must be an integer"},
        {"", {"--count", "3.5"}, "--count must be an integer"},
        {"", {"--rate", "fast"}, "--rate must be a number"},
        {"", {"--nope"}, "nope"},
        {"", {"--config", "/nonexistent/zq.toml"}, "does not exist"},
        {"token = \"short\"\n", {}, "must be 32 characters"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // Without file text no --config is passed, and as this test writes no default.toml, the
        // arguments alone decide the result.
        if (!c.toml.empty()) {
            args.push_back("--config");
            args.push_back(Write("bad.toml", c.toml));
        }
        auto r = Parse(args);
        if (c.expectInMessage.empty()) {
            EXPECT_EQ(r.action, ConfigParser::Result::Action::Run) << c.toml;
            EXPECT_FALSE(s.headless);
            EXPECT_EQ(r.warnings.size(), 1u);
            continue;
        }
        EXPECT_EQ(r.action, ConfigParser::Result::Action::Exit) << c.toml;
        EXPECT_EQ(r.exitCode, 2) << c.toml;
        EXPECT_NE(r.message.find(c.expectInMessage), std::string::npos) << r.message;
        EXPECT_EQ(r.message.find('\n'), std::string::npos) << r.message;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(r.message.rfind("prog: ", 0), 0u) << r.message;
        EXPECT_TRUE(r.message.ends_with(" (see --help)")) << r.message;
    }
}

TEST_F(ConfigFixture, SystemDefaultsSitUnderTheUsersFile) {
    // XDG order: the first system folder matters most; a missing one is skipped.
    const std::string first = Write("sys1.toml", "count = 5\nrate = 5\n");
    const std::string second = Write("sys2.toml", "count = 6\nrate = 6\nbase_url = \"https://system.example\"\n");
    // The missing file sits between the two real ones, to show that a gap does not end the search.
    // Files merge key by key: rate comes from the first and base_url from the second.
    parser.SetSystemConfigFiles({first, (dir / "missing.toml").string(), second});
    Write("default.toml", "count = 7\n");
    auto r = Parse({});
    ASSERT_EQ(r.action, ConfigParser::Result::Action::Run) << r.message;
    EXPECT_EQ(s.count, 7);                       // the user's file
    EXPECT_DOUBLE_EQ(s.rate, 5.0);               // the first system file over the second
    EXPECT_EQ(s.url, "https://system.example");  // only the second has it
    EXPECT_EQ(r.configFile, (dir / "default.toml").string());

    // Write wants a bare name, so the folder is cut off the full path, leaving sys1.toml. A system
    // file may be missing, but one that exists with broken syntax stops the run.
    Write(first.substr(first.rfind('/') + 1), "count = \n");
    auto bad = Parse({});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.message.find("sys1.toml:1"), std::string::npos) << bad.message;
}

TEST(ConfigParserShape, VersionHelpAndFlagOnlyPrograms) {
    std::string out;
    bool fast = false;
    ConfigParser parser("tool", "a tool");
    parser.SetVersion(ConfigParser::VersionLine("tool", "1.2.3", "10203"));
    // Add calls return the parser, so they can be chained. Both options are flag-only, which is
    // what removes --config from this program.
    parser.AddString("out", out, "where", ConfigParser::Options{.cliOnly = true})
        .AddBool("fast", fast, "quick", ConfigParser::Options{.cliOnly = true});
    const char* version[] = {"tool", "--version"};
    auto v = parser.Parse(2, version);
    EXPECT_EQ(v.action, ConfigParser::Result::Action::Exit);
    EXPECT_EQ(v.exitCode, 0);
    // The text comes back as it is, without the program prefix and help hint that errors carry.
    EXPECT_EQ(v.message, "tool 1.2.3 (revision 10203)");
    // Nothing can go in a file, so there is no --config and no word about TOML.
    const std::string help = parser.Help();
    EXPECT_EQ(help.find("--config"), std::string::npos) << help;
    EXPECT_EQ(help.find("TOML"), std::string::npos) << help;
    EXPECT_NE(help.find("--version"), std::string::npos) << help;
    const char* config[] = {"tool", "--config", "x.toml"};
    EXPECT_EQ(parser.Parse(3, config).exitCode, 2);
}

TEST(ConfigParserShape, HelpWrapsUnderItsColumns) {
    // The description starts at column 20, so continuation lines are indented by 20 spaces. The
    // first line ends at 38 characters; adding " five" would make 43, over the width of 40.
    const std::string option = "  --name TEXT       one two three four five six seven";
    EXPECT_EQ(ConfigParser::Wrap(option, 40),
              "  --name TEXT       one two three four\n"
              "                    five six seven");
    // "gamma delta" is exactly 11 characters, so a line may fill the whole width.
    EXPECT_EQ(ConfigParser::Wrap("alpha beta gamma delta", 11), "alpha beta\ngamma delta");
    EXPECT_EQ(ConfigParser::Wrap("short\n\nlines stay", 40), "short\n\nlines stay");
    // A word longer than the width is never split; it gets a line to itself.
    EXPECT_EQ(ConfigParser::Wrap("a https://a.very.long.example/path/that/does/not/fit end", 20),
              "a\nhttps://a.very.long.example/path/that/does/not/fit\nend");
}

TEST(ConfigParserRanges, MessagesNameTheBoundsThatExist) {
    struct Case {
        ConfigParser::Options options;
        std::string value;
        std::string expected;  // empty: accepted
    };
    // With aboveMin the lower bound itself is refused: 0 fails while 0.5 passes. The value "-1" is
    // taken as the value of --x, not as another flag. Choices are compared with case, so "arena"
    // does not match ARENA.
    const Case cases[] = {
        {{.min = 0, .aboveMin = true}, "-1", "--x must be above 0"},
        {{.min = 0, .aboveMin = true}, "0", "--x must be above 0"},
        {{.min = 0, .aboveMin = true}, "0.5", ""},
        {{.min = 1, .max = 1000}, "0", "--x must be between 1 and 1000"},
        {{.max = 2.5}, "3", "--x must be of at most 2.5"},
        {{.choices = {"ARENA", "TEAM2"}}, "arena", "--y must be one of ARENA, TEAM2"},
        {{.choices = {"ARENA", "TEAM2"}}, "TEAM2", ""},
    };
    for (const Case& c : cases) {
        double x = 1;
        std::string y;
        // A new parser for each case keeps one case's limits from reaching the next.
        ConfigParser parser("prog", "test");
        // Choices go with a text option and bounds with a number, so the case's options decide
        // which one is registered.
        if (c.options.choices.empty()) {
            parser.AddDouble("x", x, "x", c.options);
        } else {
            parser.AddString("y", y, "y", c.options);
        }
        const std::string flag = c.options.choices.empty() ? "--x" : "--y";
        const char* argv[] = {"prog", flag.c_str(), c.value.c_str()};
        auto r = parser.Parse(3, argv);
        if (c.expected.empty()) {
            EXPECT_EQ(r.action, ConfigParser::Result::Action::Run) << c.value << ": " << r.message;
        } else {
            EXPECT_EQ(r.exitCode, 2);
            // The whole message is compared, so a bound that was not set cannot slip into the
            // wording.
            EXPECT_EQ(r.message, "prog: " + c.expected + " (see --help)") << c.value;
        }
    }
}

TEST_F(ConfigFixture, SecretValuesNeverAppearInErrorsOrHelp) {
    // This value has 22 characters, so the length rule rejects it; the message may state the rule
    // but not repeat the value.
    auto r = Parse({"--token", "hunter2-is-my-password"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.message.find("hunter2"), std::string::npos) << r.message;
    auto h = Parse({"--help"});
    EXPECT_EQ(h.action, ConfigParser::Result::Action::Exit);
    EXPECT_EQ(h.exitCode, 0);
    // Help prints defaults, as the URL below shows, but must leave out that of a secret option.
    EXPECT_EQ(h.message.find("DEFAULTDEFAULT"), std::string::npos);
    for (const char* flag : {"--base-url", "--token", "--count", "--rate", "--fast", "--headless", "--config"})
        EXPECT_NE(h.message.find(flag), std::string::npos) << flag;
    EXPECT_NE(h.message.find("https://default.example"), std::string::npos);  // defaults are shown
}

}  // namespace
}  // namespace zq
