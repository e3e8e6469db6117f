/*
 * Hands a web address to xdg-open without waiting: a true result means the launcher was started,
 * not that a page opened.
 */
#include "runtime/SystemBrowser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "runtime/Log.h"

extern char** environ;

namespace zq {

bool SystemBrowser::Open(const std::string& url) {
    static const auto log = LogChannel::Get("SystemBrowser");
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        log->Warn("Refusing to open an address that is not http(s)");
        return false;
    }
    std::string program = "xdg-open";
    std::vector<char*> argv{program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so rc rather than errno goes to strerror.
    const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        log->Warn(std::string("Cannot start xdg-open: ") + std::strerror(rc));
        return false;
    }
    // xdg-open returns quickly; reap it off the main thread so it never lingers as a zombie.
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt the wait before the child is reaped, hence the retry on EINTR.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace zq
