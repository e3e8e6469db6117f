#include "runtime/Json.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace zq {

using Doc = nlohmann::ordered_json;

namespace {

const Doc& N(const void* p) { return *static_cast<const Doc*>(p); }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lo = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lo(a[i]) != lo(b[i])) return false;
    }
    return true;
}

[[noreturn]] void TypeError(const char* wanted, const Json& got) {
    throw JsonError(std::string("expected ") + wanted + ", got " + got.TypeName());
}

}  // namespace

Json::Json() = default;

Json Json::Parse(std::string_view text) {
    auto doc = std::make_shared<Doc>();
    try {
        Doc::parser_callback_t guard = [](int depth, nlohmann::detail::parse_event_t, Doc&) {
            if (depth > MAX_DEPTH) throw JsonError("JSON nested deeper than " + std::to_string(MAX_DEPTH));
            return true;
        };
        *doc = Doc::parse(text.begin(), text.end(), guard, /*allow_exceptions=*/true);
    } catch (const JsonError&) {
        throw;
    } catch (const std::exception& e) {
        throw JsonError(e.what());
    }
    const void* node = doc->is_null() ? nullptr : doc.get();
    return Json(std::shared_ptr<const void>(doc, doc.get()), node);
}

bool Json::IsNull() const { return node_ == nullptr || N(node_).is_null(); }
bool Json::IsObject() const { return node_ && N(node_).is_object(); }
bool Json::IsArray() const { return node_ && N(node_).is_array(); }
bool Json::IsString() const { return node_ && N(node_).is_string(); }
bool Json::IsBool() const { return node_ && N(node_).is_boolean(); }
bool Json::IsNumber() const { return node_ && N(node_).is_number(); }
bool Json::IsInteger() const { return node_ && N(node_).is_number_integer(); }

std::string Json::TypeName() const { return node_ ? N(node_).type_name() : "null"; }

Json Json::GetExact(std::string_view key) const {
    if (!IsObject()) return {};
    const Doc& d = N(node_);
    auto it = d.find(key);
    if (it == d.end()) return {};
    return Json(root_, &*it);
}

Json Json::Get(std::string_view key) const {
    if (!IsObject()) return {};
    const Doc& d = N(node_);
    auto it = d.find(key);
    if (it != d.end()) return Json(root_, &*it);
    for (auto m = d.begin(); m != d.end(); ++m) {
        if (EqualsIgnoreCase(m.key(), key)) return Json(root_, &m.value());
    }
    return {};
}

std::size_t Json::Size() const {
    if (IsArray() || IsObject()) return N(node_).size();
    return 0;
}

Json Json::At(std::size_t index) const {
    if (!IsArray() || index >= N(node_).size()) return {};
    return Json(root_, &N(node_)[index]);
}

void Json::ForEachMember(const std::function<void(const std::string&, const Json&)>& f) const {
    if (!IsObject()) return;
    const Doc& d = N(node_);
    for (auto m = d.begin(); m != d.end(); ++m) f(m.key(), Json(root_, &m.value()));
}

void Json::ForEachElement(const std::function<void(const Json&)>& f) const {
    if (!IsArray()) return;
    for (const auto& v : N(node_)) f(Json(root_, &v));
}

std::int64_t Json::AsInt64() const {
    if (!IsInteger()) TypeError("integer", *this);
    const Doc& d = N(node_);
    if (d.is_number_unsigned()) {
        auto u = d.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw JsonError("integer out of range: " + std::to_string(u));
        return static_cast<std::int64_t>(u);
    }
    return d.get<std::int64_t>();
}

std::int32_t Json::AsInt32() const {
    std::int64_t v = AsInt64();
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        throw JsonError("integer out of 32-bit range: " + std::to_string(v));
    return static_cast<std::int32_t>(v);
}

double Json::AsDouble() const {
    if (!IsNumber()) TypeError("number", *this);
    return N(node_).get<double>();
}

float Json::AsFloat() const { return static_cast<float>(AsDouble()); }

bool Json::AsBool() const {
    if (!IsBool()) TypeError("boolean", *this);
    return N(node_).get<bool>();
}

std::string Json::AsString() const {
    if (!IsString()) TypeError("string", *this);
    return N(node_).get<std::string>();
}

std::string Json::Dump() const { return node_ ? N(node_).dump(-1, ' ', false, Doc::error_handler_t::replace) : "null"; }

std::string Json::Quote(std::string_view text) { return Doc(std::string(text)).dump(-1, ' ', false, Doc::error_handler_t::replace); }

}  // namespace zq
