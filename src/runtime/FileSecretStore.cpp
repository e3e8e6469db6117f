/*
 * Holds secrets in a map in memory and mirrors that map to one JSON file. The constructor loads
 * the file once, and lookups are answered from memory from then on. Set and Erase change a copy of
 * the map, bring the disk in line with it and only then swap it in, so a failed save leaves memory
 * as it was. The flag raised by a failed read lasts as long as the object and blocks saving.
 */
#include "runtime/FileSecretStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "runtime/Log.h"

namespace zq {

namespace {
const LogChannel& Log() {
    static const std::shared_ptr<LogChannel> CHANNEL = LogChannel::Get("FileSecretStore");
    return *CHANNEL;
}

bool WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    // write may accept fewer bytes than asked: if 4096 of 10000 are taken, the next call starts at
    // offset 4096 with 5904 left.
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}
// The whole file, or false with errno set.
bool ReadAll(const std::filesystem::path& file, std::string& out) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // close can change errno, and the constructor reports the cause of the failed read
            // from it.
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return false;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}
}  // namespace

FileSecretStore::FileSecretStore(std::filesystem::path file) : file_(std::move(file)) {
    std::error_code ec;
    // With no file yet the store starts empty and readable, and the first Set creates the file.
    if (!std::filesystem::exists(file_, ec)) return;
    struct stat st {};
    // The mask 077 picks the group and other bits: 0644 leaves 044 and is tightened, 0600 leaves 0
    // and is not touched.
    if (::stat(file_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) {
        Log().Warn("secrets file " + file_.string() + " was readable by others; restricting it to the user");
        ::chmod(file_.c_str(), 0600);
    }
    // A file that cannot be read now (permissions, I/O error) may be perfectly good: it stays
    // where it is, and nothing is written over it this run. Only content that is not a secrets
    // file is moved aside.
    std::string text;
    if (!ReadAll(file_, text)) {
        unreadable_ = true;
        Log().Error("secrets file " + file_.string() + " cannot be read now (" + std::strerror(errno) +
                    "); it is kept as it is and no credential is saved this run");
        return;
    }
    std::string problem;
    try {
        // An empty file is not valid JSON either, so it takes the parse_error path.
        const auto json = nlohmann::json::parse(text);
        for (const auto& [k, v] : json.at("secrets").items()) values_[k] = v.get<std::string>();
    } catch (const nlohmann::json::parse_error& e) {
        // The parser's message quotes the file; the file holds secrets.
        problem = "not valid JSON near byte " + std::to_string(e.byte);
    } catch (const nlohmann::json::exception&) {
        // Reached when the JSON parses but has no "secrets" member, or when a value in it is not a
        // string.
        problem = "not a secrets file";
    }
    if (!problem.empty()) {
        // Entries read before the bad one are already in the map; a half-loaded set must not be
        // served or saved.
        values_.clear();
        const std::string base =
            file_.string() + ".corrupt-" +
            std::to_string(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
        std::filesystem::path aside = base;
        // rename would silently replace an existing target, so a second damaged file in the same
        // second gets "-1" appended, then "-2".
        for (int n = 1; std::filesystem::exists(aside, ec); ++n) aside = base + "-" + std::to_string(n);
        std::filesystem::rename(file_, aside, ec);
        Log().Error("secrets file " + file_.string() + " is unreadable (" + problem + "); " +
                    (ec ? std::string("could not move it aside") : "moved to " + aside.string()));
    }
}

std::optional<std::string> FileSecretStore::Get(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool FileSecretStore::Set(std::string_view key, std::string_view value) {
    if (unreadable_) {
        Log().Error("not saving " + std::string(key) + ": the secrets file could not be read at start");
        return false;
    }
    auto next = values_;
    next[std::string(key)] = std::string(value);
    if (!Write(next)) return false;
    values_ = std::move(next);
    return true;
}

bool FileSecretStore::Erase(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end() || unreadable_) return it == values_.end();
    auto next = values_;
    next.erase(std::string(key));
    if (next.empty()) {
        std::error_code ec;
        // A file that is already gone sets no error here, so only a real failure keeps the key.
        std::filesystem::remove(file_, ec);
        if (ec) {
            Log().Error("cannot remove secrets file " + file_.string() + ": " + ec.message());
            return false;
        }
    } else if (!Write(next)) {
        return false;
    }
    values_ = std::move(next);
    return true;
}

// The keys are copies in sorted order, so a caller can erase entries while walking the list, as
// MoveIntoKeyring does.
std::vector<std::string> FileSecretStore::Keys() const {
    std::vector<std::string> keys;
    for (const auto& [k, v] : values_) keys.push_back(k);
    return keys;
}

bool FileSecretStore::Write(const std::map<std::string, std::string, std::less<>>& values) const {
    nlohmann::json json;
    json["version"] = 1;
    json["secrets"] = nlohmann::json::object();
    for (const auto& [k, v] : values) json["secrets"][k] = v;
    const std::string data = json.dump(2) + "\n";

    // A bare file name has an empty parent, hence ".". The temporary file shares the target's
    // folder because rename cannot cross file systems.
    const std::filesystem::path dir = file_.parent_path().empty() ? std::filesystem::path(".") : file_.parent_path();
    std::string tmpl = (dir / (file_.filename().string() + ".tmp-XXXXXX")).string();
    const int fd = ::mkstemp(tmpl.data());  // created 0600
    if (fd < 0) {
        Log().Error("cannot write secrets next to " + file_.string() + ": " + std::strerror(errno));
        return false;
    }
    // The data is flushed before the rename; otherwise a crash could leave the final name pointing
    // at incomplete content.
    bool ok = ::fchmod(fd, 0600) == 0 && WriteAll(fd, data) && ::fsync(fd) == 0;
    const int savedErrno = errno;
    // close comes first in the expression so that the descriptor is released even when an earlier
    // step failed.
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(tmpl.c_str(), file_.c_str()) != 0) ok = false;
    if (!ok) {
        Log().Error("cannot write secrets file " + file_.string() + ": " + std::strerror(savedErrno ? savedErrno : errno));
        ::unlink(tmpl.c_str());
        return false;
    }
    // The rename itself must survive a crash.
    if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace zq
