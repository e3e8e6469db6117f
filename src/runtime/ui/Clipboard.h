#pragma once
// The desktop clipboard (through SDL): a text the person may paste elsewhere.
#include <string>

namespace zq {

class Clipboard {
public:
    // False when there is no clipboard (no video subsystem, headless).
    static bool SetText(const std::string& text);
};

}  // namespace zq
