/*
 * Runs SessionBus::PreventAutolaunch through three situations: no bus, an address already in the
 * environment, and a socket in the runtime folder. Each block sets the process environment through
 * Env objects, whose destructors put the old values back before the next block starts. The address
 * variable is then read back to see whether the call changed it.
 */
#include "runtime/SessionBus.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "tests/support/TempDir.h"

namespace zq {
namespace {

class Env {
public:
    Env(const char* name, std::optional<std::string> value) : name_(name) {
        // Copied into a string before the variable is changed, since setenv may invalidate the
        // pointer getenv returned. A variable that was not set leaves old_ empty, so the
        // destructor unsets it instead of leaving an empty value.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~Env() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

std::string Address() {
    const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return a ? a : "";
}

// Without a session bus nothing may autolaunch one; a bus that exists is left to be found.
TEST(SessionBus, OnlyAMissingBusIsPointedNowhere) {
    test::TempDir dir;
    {
        Env address("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        Env runtime("XDG_RUNTIME_DIR", dir.path().string());
        EXPECT_FALSE(SessionBus::PreventAutolaunch());
        EXPECT_EQ(Address(), SessionBus::NO_BUS_ADDRESS);
        EXPECT_FALSE(SessionBus::PreventAutolaunch());  // a second call sees the same
    }
    {
        Env address("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus");
        EXPECT_TRUE(SessionBus::PreventAutolaunch());
        EXPECT_EQ(Address(), "unix:path=/run/user/1000/bus");
    }
    {
        // The standard socket in the runtime folder: both libraries find it without the variable.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        const std::string path = (dir / "bus").string();
        // Strictly less, because strcpy also writes the closing zero and checks no bounds.
        ASSERT_LT(path.size(), sizeof where.sun_path);
        std::strcpy(where.sun_path, path.c_str());
        // bind alone creates the socket file; nothing listens on it.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
        Env address("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        Env runtime("XDG_RUNTIME_DIR", dir.path().string());
        EXPECT_TRUE(SessionBus::PreventAutolaunch());
        EXPECT_EQ(Address(), "");
        ::close(fd);
    }
}

}  // namespace
}  // namespace zq
