/*
 * Works out where the program's files live, creates its private folders and moves files from old
 * places to new ones. User folders come from the environment, with fallbacks below the home
 * directory; program data is looked for relative to the running executable. An override folder
 * replaces the data, cache and state locations together but not the configuration. Failing to
 * create a folder throws, whereas a failed search gives an empty path and moves are reported as
 * lines of text.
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

namespace fs = std::filesystem;

namespace {

// A variable set to an empty string counts as unset; the order of the names is their priority.
std::string FirstSet(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const char* v = std::getenv(name);
        if (v && *v) return v;
    }
    return {};
}

void MakePrivateDirs(const fs::path& dir) {
    // Create parent by parent so that every folder we make is private to the user.
    fs::path current;
    // "/home/u/x" yields "/", "home", "u" and "x", so mkdir is tried on each prefix in turn.
    // Existing folders give EEXIST and keep their mode.
    for (const auto& part : dir) {
        current /= part;
        if (::mkdir(current.c_str(), 0700) != 0 && errno != EEXIST)
            throw std::runtime_error("cannot create data directory " + current.string() + ": " + std::strerror(errno));
    }
    std::error_code ec;
    // mkdir gives EEXIST for a plain file too, so the kind is checked here.
    if (!fs::is_directory(dir, ec)) throw std::runtime_error("data directory " + dir.string() + " is not a directory");
}

// Renames, or copies and removes when the two sit on different file systems.
bool MoveEntry(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    // rename can replace an existing file without asking, so callers first check that `to` is
    // free.
    fs::rename(from, to, ec);
    if (!ec) return true;
    if (ec != std::errc::cross_device_link) return false;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        // A half-finished copy is cleared away; the source has not been touched yet.
        fs::remove_all(to, ec);
        return false;
    }
    fs::remove_all(from, ec);
    return true;
}

// Moves what `from` holds into the existing folder `to`; true when `from` is empty afterwards.
bool MergeInto(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    bool all = true;
    for (const auto& entry : fs::directory_iterator(from, ec)) {
        const fs::path target = to / entry.path().filename();
        // symlink_status does not follow links, so a dangling link counts as present and is not
        // overwritten.
        const bool targetExists = fs::symlink_status(target, ec).type() != fs::file_type::not_found;
        // The move stands before `&& all` so that it still runs after an earlier entry failed.
        if (!targetExists) all = MoveEntry(entry.path(), target) && all;
        else if (fs::is_directory(entry.symlink_status()) && fs::is_directory(target))
            all = MergeInto(entry.path(), target) && all;
        else all = false;  // both hold it: the newer place wins, the old copy stays
    }
    if (all) fs::remove(from, ec);
    return all;
}

}  // namespace

fs::path Paths::ExecutablePath() {
    std::error_code ec;
    const auto exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe;
}

fs::path Paths::ExecutableDir() { return ExecutablePath().parent_path(); }

// Listed in order of preference, as FindData takes the first match. With the executable in
// "/opt/x/bin", "../share/x" and "data" give "/opt/x/share/x/data" as the second candidate.
std::vector<fs::path> Paths::DataCandidates(const std::string& name, const std::string& dataFromBindir) {
    std::vector<fs::path> candidates;
    const fs::path dir = ExecutableDir();
    if (dir.empty()) return candidates;
    candidates.push_back(dir / name);
    if (!dataFromBindir.empty()) candidates.push_back((dir / dataFromBindir / name).lexically_normal());
    std::error_code ec;
    fs::path up = dir;
    // Looks in the executable's folder and up to three above it, stopping at the root, which has
    // no relative path.
    for (int level = 0; level < 4 && up.has_relative_path(); ++level, up = up.parent_path())
        if (fs::is_directory(up / "generated" / name, ec)) candidates.push_back(up / "generated" / name);
    return candidates;
}

fs::path Paths::FindData(const std::string& name, const std::string& marker, const std::string& dataFromBindir) {
    std::error_code ec;
    for (const auto& c : DataCandidates(name, dataFromBindir))
        if (fs::exists(c / marker, ec)) return c;
    return {};
}

std::string Paths::MessagesLocale() {
    const std::string locale = FirstSet({"LC_ALL", "LC_MESSAGES", "LANG"});
    // As in gettext, LANGUAGE is ignored in the C locale, "C.UTF-8" included.
    if (locale != "C" && locale != "POSIX" && locale.rfind("C.", 0) != 0) {
        const std::string list = FirstSet({"LANGUAGE"});
        for (std::size_t begin = 0; begin < list.size();) {
            // Empty entries are skipped: for ":de:en", begin 0 finds end 0, then begin 1 finds end
            // 3, which gives "de".
            const std::size_t end = std::min(list.find(':', begin), list.size());
            if (end > begin) return list.substr(begin, end - begin);
            begin = end + 1;
        }
    }
    return locale;
}

fs::path Paths::HomeDir() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    // getpwuid_r puts its strings in this buffer, so pw_dir has to be copied into the returned
    // path before the buffer goes. A user without an entry gives 0 with a null result.
    std::vector<char> buffer(16384);
    passwd pw{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return fs::temp_directory_path();
}

fs::path Paths::XdgDir(const char* variable, const char* homeFallback) {
    if (const char* value = std::getenv(variable); value && *value) {
        fs::path p(value);
        if (p.is_absolute()) return p;  // relative values are invalid and ignored
    }
    return HomeDir() / homeFallback;
}

Paths Paths::FromEnvironment(const std::string& appName, const std::string& dataDirOverride) {
    fs::path config = XdgDir("XDG_CONFIG_HOME", ".config") / appName;
    if (!dataDirOverride.empty()) {
        // Made absolute now, so a later change of working directory does not move the data.
        const fs::path one = fs::absolute(dataDirOverride);
        return Paths(appName, one, std::move(config), one, one);
    }
    return Paths(appName, XdgDir("XDG_DATA_HOME", ".local/share") / appName, std::move(config),
                 XdgDir("XDG_CACHE_HOME", ".cache") / appName, XdgDir("XDG_STATE_HOME", ".local/state") / appName);
}

std::vector<fs::path> Paths::SystemConfigFiles() const {
    std::string list = FirstSet({"XDG_CONFIG_DIRS"});
    if (list.empty()) list = "/etc/xdg";
    std::vector<fs::path> files;
    // The last entry sets end to the list's size and begin one past it, which ends the loop. Empty
    // and relative entries are dropped: "/etc/xdg:conf" yields one file.
    for (std::size_t begin = 0; begin <= list.size();) {
        const std::size_t end = std::min(list.find(':', begin), list.size());
        const fs::path dir = list.substr(begin, end - begin);
        if (dir.is_absolute()) files.push_back(dir / appName_ / (appName_ + ".toml"));
        begin = end + 1;
    }
    return files;
}

void Paths::EnsureDataDir() const {
    MakePrivateDirs(dataDir_);
    // With an override these are the same folder, which is then made only once.
    if (cacheDir_ != dataDir_) MakePrivateDirs(cacheDir_);
    if (stateDir_ != dataDir_) MakePrivateDirs(stateDir_);
}

std::vector<Paths::Moved> Paths::MoveOnce(const std::vector<Move>& moves) {
    std::vector<Moved> lines;
    for (const Move& m : moves) {
        std::error_code ec;
        // A source that is gone is passed over without a line, so later runs stay quiet about
        // finished moves.
        if (m.from == m.to || fs::symlink_status(m.from, ec).type() == fs::file_type::not_found) continue;
        const bool toExists = fs::symlink_status(m.to, ec).type() != fs::file_type::not_found;
        bool moved = false;
        if (!toExists) moved = MoveEntry(m.from, m.to);
        else if (fs::is_directory(m.from) && fs::is_directory(m.to)) moved = MergeInto(m.from, m.to);
        if (moved) lines.push_back({true, "moved " + m.from.string() + " to " + m.to.string()});
        else lines.push_back({false, "kept " + m.from.string() + ": " + m.to.string() + " already holds it"});
    }
    return lines;
}

}  // namespace zq
