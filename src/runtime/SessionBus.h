#pragma once
// The desktop session's message bus. Without one, libdbus (SDL) and GLib (libsecret, GIO) would
// each "autolaunch" a private bus daemon through dbus-launch, which outlives the program; a run
// in a terminal with a display but no session then leaves a dbus-daemon behind every time.
#include <string>

namespace zq {

class SessionBus {
public:
    // Call first in main, before anything may speak D-Bus. When neither DBUS_SESSION_BUS_ADDRESS
    // nor the standard $XDG_RUNTIME_DIR/bus socket names a bus, points DBUS_SESSION_BUS_ADDRESS
    // at an address that cannot connect, so that every library (and every child program) sees
    // "no session bus" instead of starting one. Returns true when a session bus exists.
    static bool PreventAutolaunch();
    // The address that stands for "no bus".
    static constexpr const char* NO_BUS_ADDRESS = "unix:path=/nonexistent/no-session-bus";
};

}  // namespace zq
