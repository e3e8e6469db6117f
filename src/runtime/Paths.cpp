/*
 * Works out the program's folders from environment variables, with the password database and the
 * temporary directory as later choices for the home folder. FromEnvironment builds the paths
 * without creating anything; EnsureDataDir must run before files are written to a data directory
 * that may not exist.
 */
#include "runtime/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace zq {

std::filesystem::path Paths::ExecutableDir() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

std::string Paths::MessagesLocale() {
    // An empty variable counts as unset, so LC_ALL="" lets LANG decide.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) return v;
    }
    return {};
}

std::filesystem::path Paths::HomeDir() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    std::vector<char> buffer(16384);
    passwd pw{};
    passwd* result = nullptr;
    // A zero return with a null `result` means the user has no entry. The strings in `pw` point
    // into `buffer`; the returned path copies the text before the buffer goes.
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return std::filesystem::temp_directory_path();
}

std::filesystem::path Paths::XdgDir(const char* variable, const char* homeFallback) {
    if (const char* value = std::getenv(variable); value && *value) {
        std::filesystem::path p(value);
        if (p.is_absolute()) return p;  // relative values are invalid and ignored
    }
    return HomeDir() / homeFallback;
}

Paths Paths::FromEnvironment(const std::string& appName, const std::string& dataDirOverride) {
    // The override is used as given, without the program name, and made absolute so that a later
    // change of working directory does not move it. The config directory ignores it.
    std::filesystem::path data =
        dataDirOverride.empty() ? XdgDir("XDG_DATA_HOME", ".local/share") / appName : std::filesystem::absolute(dataDirOverride);
    return Paths(appName, std::move(data), XdgDir("XDG_CONFIG_HOME", ".config") / appName);
}

void Paths::EnsureDataDir() const {
    // Create parent by parent so that every folder we make is private to the user.
    std::filesystem::path current;
    for (const auto& part : dataDir_) {
        current /= part;
        // For "/a/b" this tries "/", "/a" and "/a/b". EEXIST lets existing folders pass with their
        // mode unchanged.
        if (::mkdir(current.c_str(), 0700) != 0 && errno != EEXIST)
            throw std::runtime_error("cannot create data directory " + current.string() + ": " + std::strerror(errno));
    }
    std::error_code ec;
    // EEXIST is also reported for a plain file of that name, so the end result needs its own test.
    if (!std::filesystem::is_directory(dataDir_, ec))
        throw std::runtime_error("data directory " + dataDir_.string() + " is not a directory");
}

}  // namespace zq
