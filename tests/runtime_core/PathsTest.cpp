/*
 * Checks how folders, config files and the message locale follow from environment variables, and
 * how files of an older layout are moved. The environment belongs to the whole process, so each
 * change is held by a scoped object that puts the old value back before the next case or test. The
 * tests of moving and creating folders work on real files in a temporary folder and check the disk
 * as well as what the calls return.
 */
#include "runtime/Paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "shell/AppIdentity.h"
#include "tests/support/TempDir.h"

namespace zq {
namespace {

// Sets (or unsets) an environment variable for one scope.
class EnvVar {
public:
    // The old value is copied before the change, because setenv may invalidate the pointer getenv
    // returned. No value means unset, which differs from an empty string, and the tests need both.
    EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    // A variable that did not exist before is removed again, not left empty. Several objects in
    // one scope are undone in reverse order.
    ~EnvVar() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

// The game's name keeps the folders existing players already have.
TEST(Paths, FollowsTheXdgRules) {
    struct Case {
        std::optional<std::string> dataHome, configHome;
        std::string dataDir, configDir;
    };
    const Case cases[] = {
        {"/xdg/data", "/xdg/config", "/xdg/data/zelquin", "/xdg/config/zelquin"},
        {std::nullopt, std::nullopt, "/home/p/.local/share/zelquin", "/home/p/.config/zelquin"},
        {"", "", "/home/p/.local/share/zelquin", "/home/p/.config/zelquin"},
        {"relative/data", "rel", "/home/p/.local/share/zelquin", "/home/p/.config/zelquin"},  // must be absolute
    };
    // Pinned for the whole test, since every fallback path is built from it.
    EnvVar home("HOME", "/home/p");
    for (const Case& c : cases) {
        EnvVar data("XDG_DATA_HOME", c.dataHome);
        EnvVar config("XDG_CONFIG_HOME", c.configHome);
        // Derived from the data folder to save table columns: "/xdg/data" gives "/xdg/data-cache".
        // An empty value gives "-cache", which is relative and so falls back as well.
        EnvVar cache("XDG_CACHE_HOME", c.dataHome ? std::optional<std::string>(*c.dataHome + "-cache") : std::nullopt);
        EnvVar state("XDG_STATE_HOME", c.dataHome ? std::optional<std::string>(*c.dataHome + "-state") : std::nullopt);
        const Paths paths = Paths::FromEnvironment(AppIdentity::NAME);
        EXPECT_EQ(paths.DataDir(), c.dataDir);
        EXPECT_EQ(paths.ConfigDir(), c.configDir);
        EXPECT_EQ(paths.DefaultConfigFile(), std::filesystem::path(c.configDir) / "zelquin.toml");
        // Unset, empty and relative values are all treated alike: none of them starts with a
        // slash.
        const bool fallback = !c.dataHome || !c.dataHome->starts_with("/");
        EXPECT_EQ(paths.CacheDir(), fallback ? "/home/p/.cache/zelquin" : *c.dataHome + "-cache/zelquin");
        EXPECT_EQ(paths.StateDir(), fallback ? "/home/p/.local/state/zelquin" : *c.dataHome + "-state/zelquin");
        EXPECT_FALSE(paths.IsSingleFolder());
    }
    // One folder for everything, as tests and portable installs use it.
    const Paths one = Paths::FromEnvironment("app", "/tmp/one");
    // A folder passed in is used as it stands, with no app name added and whatever HOME says.
    EXPECT_TRUE(one.IsSingleFolder());
    EXPECT_EQ(one.CacheDir(), "/tmp/one");
    EXPECT_EQ(one.StateDir(), "/tmp/one");
}

TEST(Paths, SystemConfigFilesFollowXdgConfigDirs) {
    const Paths paths = Paths::FromEnvironment("app");
    {
        // Splits into /etc/a, relative, /etc/b and an empty entry. The relative and empty ones are
        // dropped and the order of the rest is kept. The paths object already exists here, so the
        // variable is read at the call, not at construction.
        EnvVar dirs("XDG_CONFIG_DIRS", "/etc/a:relative:/etc/b:");
        EXPECT_EQ(paths.SystemConfigFiles(), (std::vector<std::filesystem::path>{"/etc/a/app/app.toml", "/etc/b/app/app.toml"}));
    }
    EnvVar unset("XDG_CONFIG_DIRS", std::nullopt);
    EXPECT_EQ(paths.SystemConfigFiles(), std::vector<std::filesystem::path>{"/etc/xdg/app/app.toml"});
}

TEST(Paths, MessagesLocaleTakesLanguageFirst) {
    struct Case {
        std::optional<std::string> language, lcAll, lcMessages, lang;
        std::string expected;
    };
    // The first non-empty entry of LANGUAGE wins, so ":es" gives es. Without one, LC_ALL goes
    // before LC_MESSAGES, and that before LANG.
    const Case cases[] = {
        {"uk:ru", "de_DE.UTF-8", std::nullopt, "fr_FR.UTF-8", "uk"},
        {":es", std::nullopt, std::nullopt, "fr_FR.UTF-8", "es"},
        {"", std::nullopt, "ru_RU.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8"},
        {std::nullopt, "de_DE.UTF-8", "ru_RU.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8"},
        {"fr", "C", std::nullopt, std::nullopt, "C"},  // gettext ignores LANGUAGE under the C locale
        {"fr", std::nullopt, std::nullopt, std::nullopt, "fr"},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        // All four are set or unset in each case, so the locale of the machine running the test
        // cannot leak in.
        EnvVar language("LANGUAGE", c.language), all("LC_ALL", c.lcAll), messages("LC_MESSAGES", c.lcMessages),
            lang("LANG", c.lang);
        EXPECT_EQ(Paths::MessagesLocale(), c.expected) << c.language.value_or("(unset)");
    }
}

// Files of an older layout move once; a second start finds nothing to do; nothing is overwritten.
TEST(Paths, MoveOnceRenamesMergesAndNeverOverwrites) {
    test::TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir / "old/cache/a");
    std::ofstream(dir / "old/cache/a/one.png") << "1";
    std::ofstream(dir / "old/cache/two.png") << "2";
    std::ofstream(dir / "old/events.jsonl") << "old\n";
    std::ofstream(dir / "old/report.txt") << "old report";
    fs::create_directories(dir / "new/cache");
    std::ofstream(dir / "new/cache/two.png") << "new 2";  // both hold it: the new one stays
    fs::create_directories(dir / "new/state");
    std::ofstream(dir / "new/state/report.txt") << "new report";
    // One move each for a folder to merge, a file with a free target, a file whose target exists,
    // and a source that is absent.
    const std::vector<Paths::Move> moves = {
        {dir / "old/cache", dir / "new/cache"},
        {dir / "old/events.jsonl", dir / "new/state/events.jsonl"},
        {dir / "old/report.txt", dir / "new/state/report.txt"},
        {dir / "old/absent", dir / "new/absent"},
    };
    const auto first = Paths::MoveOnce(moves);
    // The absent source yields no entry, so four moves give three results, in the order of the
    // list.
    ASSERT_EQ(first.size(), 3u);
    EXPECT_FALSE(first[0].complete);  // two.png stayed behind
    EXPECT_TRUE(first[1].complete) << first[1].line;
    EXPECT_FALSE(first[2].complete);
    EXPECT_NE(first[1].line.find("moved "), std::string::npos);
    // A file that cannot be opened reads as an empty string, so a missing one fails the
    // comparison.
    auto read = [](const fs::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(read(dir / "new/cache/a/one.png"), "1");
    EXPECT_EQ(read(dir / "new/cache/two.png"), "new 2");
    EXPECT_EQ(read(dir / "old/cache/two.png"), "2");
    // A subfolder whose files have all moved does not stay behind, even though its parent must.
    EXPECT_FALSE(fs::exists(dir / "old/cache/a"));
    EXPECT_EQ(read(dir / "new/state/events.jsonl"), "old\n");
    EXPECT_FALSE(fs::exists(dir / "old/events.jsonl"));
    EXPECT_EQ(read(dir / "new/state/report.txt"), "new report");
    EXPECT_EQ(read(dir / "old/report.txt"), "old report");

    // With both conflicts deleted by hand, the old cache is an empty folder and the only source
    // left.
    fs::remove(dir / "old/cache/two.png");
    fs::remove(dir / "old/report.txt");
    const auto second = Paths::MoveOnce(moves);
    ASSERT_EQ(second.size(), 1u);  // the emptied cache folder goes; nothing else is left to move
    EXPECT_TRUE(second[0].complete);
    EXPECT_FALSE(fs::exists(dir / "old/cache"));
    EXPECT_TRUE(Paths::MoveOnce(moves).empty());
}

TEST(Paths, DataDirOverrideIsCreatedPrivate) {
    test::TempDir dir;
    // Neither "a" nor "b" exists yet, so the parents have to be created too.
    const Paths paths = Paths::FromEnvironment("app", (dir / "a/b/data").string());
    EXPECT_EQ(paths.DataDir(), dir / "a/b/data");
    paths.EnsureDataDir();
    struct stat st {};
    ASSERT_EQ(::stat(paths.DataDir().c_str(), &st), 0);
    // The mask drops the file type bits; what remains must give access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    paths.EnsureDataDir();  // idempotent

    std::ofstream(dir / "file") << "x";
    // A regular file already holds this path, so no folder can be made there and the call must
    // throw instead of carrying on.
    EXPECT_THROW(Paths::FromEnvironment("app", (dir / "file").string()).EnsureDataDir(), std::runtime_error);
}

}  // namespace
}  // namespace zq
