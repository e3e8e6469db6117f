#pragma once
// Text resources that ship with the program ("i18n/en.props", ...). They are embedded at build
// time, so a moved or installed binary still has them; a file at the same relative path next
// to the running binary takes precedence, so an installation can carry corrected texts.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

class BuiltInResources {
public:
    // The resource's bytes, or nothing when no resource has that path. Paths are relative and
    // may not climb out of the program's folder.
    static std::optional<std::string> Read(std::string_view path);
    // Only the embedded copy.
    static std::optional<std::string_view> ReadEmbedded(std::string_view path);
    // Every embedded path, sorted.
    static std::vector<std::string> EmbeddedPaths();
};

}  // namespace zq
