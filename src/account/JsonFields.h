#pragma once
// Binding of gateway reply fields by their exact key: an absent key (or JSON null) leaves the
// default, a present value of the wrong type throws std::runtime_error naming the key.
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "runtime/Json.h"

namespace zq {

class JsonFields {
public:
    static void RequireObject(const Json& json, std::string_view what) {
        if (!json.IsObject()) throw std::runtime_error(std::string(what) + " is not a JSON object but " + json.TypeName());
    }

    template <class T>
    static void Read(const Json& object, std::string_view key, T& out) {
        const Json value = object.GetExact(key);
        if (value.IsNull()) return;
        try {
            if constexpr (std::is_same_v<T, std::string>) {
                out = value.AsString();
            } else if constexpr (std::is_same_v<T, bool>) {
                out = value.AsBool();
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                out = value.AsInt64();
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                out = value.AsInt32();
            } else {
                static_assert(std::is_integral_v<T>, "unsupported field type");
                const std::int64_t v = value.AsInt64();
                if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
                    throw JsonError("integer out of range: " + std::to_string(v));
                out = static_cast<T>(v);
            }
        } catch (const JsonError& e) {
            throw std::runtime_error(std::string(key) + ": " + e.what());
        }
    }
};

}  // namespace zq
