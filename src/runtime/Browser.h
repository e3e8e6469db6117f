#pragma once
// Opens an address in the desktop's browser with xdg-open, started directly (no shell), so the
// address is one argument whatever it contains. Only http and https addresses are opened.
#include <optional>
#include <string>

namespace zq {

class Browser {
public:
    // True when xdg-open was started; false for another scheme or when it could not start.
    static bool Open(const std::string& url);
    // Like Open, but the launcher can be watched: its process id, or -1 when it did not start.
    static int Start(const std::string& url);
    // Whether the launcher started by Start opened the address: nothing while it still runs,
    // then true when it ended well (it is reaped then; ask no more).
    static std::optional<bool> HasOpened(int pid);
    static bool IsOpenable(const std::string& url);
};

}  // namespace zq
