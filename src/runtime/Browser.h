#pragma once
// Opens an address in the desktop's browser with xdg-open, started directly (no shell), so the
// address is one argument whatever it contains. Only http and https addresses are opened.
#include <string>

namespace zq {

class Browser {
public:
    // True when xdg-open was started; false for another scheme or when it could not start.
    static bool Open(const std::string& url);
    static bool IsOpenable(const std::string& url);
};

}  // namespace zq
