// libFuzzer target: the properties reader and placeholder substitution on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/I18nBundle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto bundle = zq::I18nBundle::ReadFromProperties(text);
    // Two replacements are themselves placeholder text: {1} sits at index 0 and {0} at index 2.
    // Inserted text can therefore look like another slot, which would trouble a substitution that
    // rescans its output.
    const std::vector<std::string> replacements{"{1}", "x", "{0}"};
    for (const auto& [key, value] : bundle->Dictionary()) {
        (void)bundle->Get(key, replacements);
    }
    return 0;
}
