#pragma once
// Opens an address in the desktop's browser: `xdg-open` started with posix_spawn (no shell, so
// the address is one argument and never interpreted).
#include <string>

namespace zq {

class SystemBrowser {
public:
    // Only http and https addresses; false (and a log line) when the launcher could not start.
    static bool Open(const std::string& url);
};

}  // namespace zq
