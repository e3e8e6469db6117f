/*
 * Checks how the data and config folders are derived from environment variables and how the data
 * folder is created. A scope guard changes a variable for one block and puts the earlier state
 * back, so rows of the table do not influence each other.
 */
#include "runtime/Paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "shell/AppIdentity.h"
#include "tests/support/TempDir.h"

namespace zq {
namespace {

// Sets (or unsets) an environment variable for one scope.
class EnvVar {
public:
    EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied into a string before setenv runs, since the pointer from getenv
        // may not survive the change. No value at all is remembered as an empty optional, so the
        // destructor unsets the variable again.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

// The game's name keeps the folders existing players already have.
TEST(Paths, FollowsTheXdgRules) {
    struct Case {
        std::optional<std::string> dataHome, configHome;
        std::string dataDir, configDir;
    };
    // Unset, empty and relative values all lead to the same folders below HOME.
    const Case cases[] = {
        {"/xdg/data", "/xdg/config", "/xdg/data/zelquin", "/xdg/config/zelquin"},
        {std::nullopt, std::nullopt, "/home/p/.local/share/zelquin", "/home/p/.config/zelquin"},
        {"", "", "/home/p/.local/share/zelquin", "/home/p/.config/zelquin"},
        {"relative/data", "rel", "/home/p/.local/share/zelquin", "/home/p/.config/zelquin"},  // must be absolute
    };
    EnvVar home("HOME", "/home/p");
    for (const Case& c : cases) {
        EnvVar data("XDG_DATA_HOME", c.dataHome);
        EnvVar config("XDG_CONFIG_HOME", c.configHome);
        const Paths paths = Paths::FromEnvironment(AppIdentity::NAME);
        EXPECT_EQ(paths.DataDir(), c.dataDir);
        EXPECT_EQ(paths.ConfigDir(), c.configDir);
        EXPECT_EQ(paths.DefaultConfigFile(), std::filesystem::path(c.configDir) / "zelquin.toml");
    }
}

TEST(Paths, DataDirOverrideIsCreatedPrivate) {
    test::TempDir dir;
    const Paths paths = Paths::FromEnvironment("app", (dir / "a/b/data").string());
    EXPECT_EQ(paths.DataDir(), dir / "a/b/data");
    paths.EnsureDataDir();
    struct stat st {};
    ASSERT_EQ(::stat(paths.DataDir().c_str(), &st), 0);
    // The mask drops the file-type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    paths.EnsureDataDir();  // idempotent

    std::ofstream(dir / "file") << "x";
    // A regular file already occupies the path, so no folder can be made there.
    EXPECT_THROW(Paths::FromEnvironment("app", (dir / "file").string()).EnsureDataDir(), std::runtime_error);
}

}  // namespace
}  // namespace zq
