/*
 * Manages a folder of demo files with no index of its own: each call reads the state from the
 * directory. A mark is a separate file beside the demo, so marking never touches the recording.
 * Prune walks the order that List returns, which makes the sort there decide what gets deleted.
 * Most file system calls take an error code instead of throwing.
 */
#include "demo/DemoLibrary.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <system_error>

#include "demo/DemoFormat.h"

namespace zq {

namespace {
// Appends to the full name, so "a.zqdemo" gets "a.zqdemo.keep". List skips that file by its
// extension, and Prune gets the demo's name back by stripping the last extension.
std::filesystem::path MarkOf(const std::filesystem::path& demo) {
    std::filesystem::path mark = demo;
    mark += DemoFormat::KEEP_EXTENSION;
    return mark;
}
}  // namespace

DemoLibrary::DemoLibrary(std::filesystem::path dir, int kept) : dir_(std::move(dir)), kept_(std::max(1, kept)) {}

bool DemoLibrary::Ensure(std::string& why) const {
    std::error_code ec;
    if (std::filesystem::is_directory(dir_, ec)) return true;
    std::filesystem::create_directories(dir_, ec);
    if (ec) {
        why = "cannot create " + dir_.string() + ": " + ec.message();
        return false;
    }
    ::chmod(dir_.c_str(), 0700);
    return true;
}

// Builds a name such as "round-20270102-100403-ARENA.zqdemo" in UTC. The fixed-width stamp makes
// the order of names follow the order of start times, which List relies on.
std::filesystem::path DemoLibrary::NewPath(std::int64_t startTimeMs, const std::string& mode) const {
    const std::time_t secs = static_cast<std::time_t>(startTimeMs / 1000);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    // Keeps ASCII letters and digits, so a separator or dot in the mode cannot change the path.
    std::string safeMode;
    for (char c : mode)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) safeMode += c;
    const std::string base = std::string("round-") + stamp + (safeMode.empty() ? "" : "-" + safeMode);
    std::error_code ec;
    // A second round with the same second and mode gets "-2", the next "-3".
    for (int n = 1;; ++n) {
        std::filesystem::path p = dir_ / (base + (n > 1 ? "-" + std::to_string(n) : "") + DemoFormat::FILE_EXTENSION);
        if (!std::filesystem::exists(p, ec)) return p;
    }
}

std::vector<DemoLibrary::Entry> DemoLibrary::List() const {
    std::vector<Entry> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
        const auto& p = it->path();
        if (p.extension() != DemoFormat::FILE_EXTENSION || !it->is_regular_file(ec)) continue;
        Entry e;
        e.path = p;
        e.marked = IsMarked(p);
        const auto time = std::filesystem::last_write_time(p, ec);
        e.modifiedSec = std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
        out.push_back(std::move(e));
    }
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        if (a.path.filename() != b.path.filename()) return a.path.filename() > b.path.filename();
        return a.modifiedSec > b.modifiedSec;
    });
    return out;
}

bool DemoLibrary::IsMarked(const std::filesystem::path& demo) const {
    std::error_code ec;
    return std::filesystem::exists(MarkOf(demo), ec);
}

bool DemoLibrary::SetMarked(const std::filesystem::path& demo, bool marked) const {
    std::error_code ec;
    // The parent is compared as a path, not resolved on disk, so the demo must be spelled with the
    // same folder as dir_.
    if (demo.parent_path() != dir_ || demo.extension() != DemoFormat::FILE_EXTENSION ||
        !std::filesystem::is_regular_file(demo, ec))
        return false;
    // remove returns false without an error when there was no mark, so unmarking twice still
    // succeeds.
    if (!marked) return std::filesystem::remove(MarkOf(demo), ec) || !ec;
    std::ofstream mark(MarkOf(demo));
    return static_cast<bool>(mark);
}

int DemoLibrary::Prune(const std::filesystem::path& current) const {
    int unmarked = 0, removed = 0;
    std::error_code ec;
    for (const Entry& e : List()) {
        if (e.marked || e.path == current) continue;
        // Marked demos and the current one were skipped above and use up no place: with a limit of
        // 20, the 21st other demo is the first to go.
        if (++unmarked <= kept_) continue;
        if (std::filesystem::remove(e.path, ec)) ++removed;
    }
    // Marks whose demo is gone.
    for (std::filesystem::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
        const auto& p = it->path();
        if (p.extension() != DemoFormat::KEEP_EXTENSION) continue;
        std::filesystem::path demo = p;
        demo.replace_extension();
        if (!std::filesystem::exists(demo, ec)) std::filesystem::remove(p, ec);
    }
    return removed;
}

}  // namespace zq
