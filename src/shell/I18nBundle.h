#pragma once
// One language's fixed texts, read from a key=value properties resource. Immutable once read;
// a key it lacks is asked of the fallback bundle, and with none the text is empty (a key is
// never shown to the player).
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zq {

class I18nBundle {
public:
    // Parses UTF-8 properties text. Lines are trimmed, a trailing backslash joins the next
    // line, the first "=" splits key from value (a line without one, or starting with one, is
    // skipped), both sides are trimmed and unescaped (\n \t \uXXXX \xXX, \<c> gives c), and a
    // repeated key replaces the earlier value. Never throws on malformed text.
    static std::shared_ptr<const I18nBundle> ReadFromProperties(std::string_view resource,
                                                                std::shared_ptr<const I18nBundle> fallback = nullptr);

    // The text for `key` with "{0}", "{1}", ... replaced in index order; empty when no bundle
    // in the chain has the key. A placeholder without a replacement stays as written.
    std::string Get(std::string_view key, std::span<const std::string> replacements = {}) const;
    bool Contains(std::string_view key) const;
    std::size_t Size() const { return dictionary_.size(); }
    const std::unordered_map<std::string, std::string>& Dictionary() const { return dictionary_; }

    // Backslash escapes of one side of a properties line.
    static std::string Unescape(std::string_view text);

private:
    const std::string* Find(std::string_view key) const;

    std::unordered_map<std::string, std::string> dictionary_;
    std::shared_ptr<const I18nBundle> fallback_;
};

}  // namespace zq
