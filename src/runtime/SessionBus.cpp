/*
 * Looks for a session bus in the environment, then as a socket, and failing both writes the no-bus
 * address for this process and its children.
 */
#include "runtime/SessionBus.h"

#include <sys/stat.h>

#include <cstdlib>

namespace zq {

bool SessionBus::PreventAutolaunch() {
    // A repeated call finds NO_BUS_ADDRESS here and still returns false.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return std::string(address) != NO_BUS_ADDRESS;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        struct stat st {};
        const std::string socket = std::string(runtime) + "/bus";
        if (::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return true;  // both libraries find it there
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", NO_BUS_ADDRESS, 1);
    return false;
}

}  // namespace zq
