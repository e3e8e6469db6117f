#pragma once
// A read-only view of a parsed JSON document. Game code binds fields by name through it so the
// JSON library stays inside the runtime. Objects keep their keys in document order.
//
// Lookups never throw: a missing key or index yields a null view. The typed readers (AsInt32,
// AsString, ...) throw JsonError when the value has the wrong type or does not fit.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zq {

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Json {
public:
    // Deeper documents are rejected: they are never legitimate here and would cost stack.
    static constexpr int MAX_DEPTH = 64;

    // A null view.
    Json();
    // Parses a whole document; throws JsonError on malformed text or trailing content.
    static Json Parse(std::string_view text);

    bool IsNull() const;
    bool IsObject() const;
    bool IsArray() const;
    bool IsString() const;
    bool IsBool() const;
    bool IsNumber() const;
    bool IsInteger() const;
    // Human-readable type name for error messages ("object", "string", ...).
    std::string TypeName() const;

    // Object member: the exact key first, otherwise the first key equal ignoring ASCII case.
    Json Get(std::string_view key) const;
    // Object member by exact key only.
    Json GetExact(std::string_view key) const;
    bool Has(std::string_view key) const { return !Get(key).IsNull(); }

    // Number of array elements or object members; 0 for anything else.
    std::size_t Size() const;
    // Array element; null view when out of range or not an array.
    Json At(std::size_t index) const;
    // Calls f(key, value) for every object member in document order.
    void ForEachMember(const std::function<void(const std::string& key, const Json& value)>& f) const;
    // Calls f(value) for every array element in order.
    void ForEachElement(const std::function<void(const Json& value)>& f) const;

    std::int32_t AsInt32() const;
    std::int64_t AsInt64() const;
    float AsFloat() const;
    double AsDouble() const;
    bool AsBool() const;
    std::string AsString() const;

    // The readers with a default for null (absent) values; a present value of the wrong type
    // still throws.
    std::int32_t Int32Or(std::int32_t def) const { return IsNull() ? def : AsInt32(); }
    std::int64_t Int64Or(std::int64_t def) const { return IsNull() ? def : AsInt64(); }
    float FloatOr(float def) const { return IsNull() ? def : AsFloat(); }
    bool BoolOr(bool def) const { return IsNull() ? def : AsBool(); }
    std::string StringOr(std::string def) const { return IsNull() ? def : AsString(); }

    // Compact JSON text of this value.
    std::string Dump() const;
    // `text` as a JSON string literal, quotes included.
    static std::string Quote(std::string_view text);

private:
    Json(std::shared_ptr<const void> root, const void* node) : root_(std::move(root)), node_(node) {}
    std::shared_ptr<const void> root_;  // keeps the whole document alive
    const void* node_ = nullptr;        // the value this view looks at; null = JSON null / missing
};

}  // namespace zq
