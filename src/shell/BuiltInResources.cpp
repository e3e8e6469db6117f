/*
 * Looks up a resource by relative path, first as a file beside the executable, then in the table
 * built into the program. Read checks the path before either source is tried and returns a copy of
 * the bytes.
 */
#include "shell/BuiltInResources.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <span>

#include "runtime/Paths.h"

namespace zq {

namespace embedded {
struct Entry {
    const char* path;
    const unsigned char* data;
    std::size_t size;
};
// Generated at build time from assets/ (cmake/EmbedResources.cmake).
std::span<const Entry> Entries();
}  // namespace embedded

namespace {
// Compares whole segments: "i18n/../x" is refused, while "a..b" passes because the dots are only
// part of a name.
bool IsSafeRelative(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return false;
        // After the last segment start becomes size + 1, which ends the loop.
        start = end + 1;
    }
    return true;
}
}  // namespace

std::optional<std::string_view> BuiltInResources::ReadEmbedded(std::string_view path) {
    for (const auto& e : embedded::Entries()) {
        // The view points straight at the embedded bytes, without a copy.
        if (path == e.path) return std::string_view(reinterpret_cast<const char*>(e.data), e.size);
    }
    return std::nullopt;
}

std::vector<std::string> BuiltInResources::EmbeddedPaths() {
    std::vector<std::string> paths;
    for (const auto& e : embedded::Entries()) paths.emplace_back(e.path);
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::optional<std::string> BuiltInResources::Read(std::string_view path) {
    if (!IsSafeRelative(path)) return std::nullopt;
    const auto dir = Paths::ExecutableDir();
    if (!dir.empty()) {
        // Binary mode keeps the bytes exactly as stored.
        std::ifstream in(dir / std::string(path), std::ios::binary);
        if (in) return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (auto e = ReadEmbedded(path)) return std::string(*e);
    return std::nullopt;
}

}  // namespace zq
