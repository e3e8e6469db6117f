/*
 * Hands http and https addresses to xdg-open in a child process. IsOpenable guards both ways of
 * starting it: Open keeps its children and reaps them on later calls, while Start gives the
 * process id to the caller, who polls HasOpened.
 */
#include "runtime/Browser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <vector>

extern char** environ;

namespace zq {

bool Browser::IsOpenable(const std::string& url) {
    std::string scheme;
    for (char c : url) {
        if (c == ':') break;
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (scheme != "http" && scheme != "https") return false;
    if (url.compare(scheme.size(), 3, "://") != 0) return false;
    // Read as unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and count as control
    // characters.
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

bool Browser::Open(const std::string& url) {
    if (!IsOpenable(url)) return false;
    // Earlier children that have finished are reaped here, without waiting for any.
    static std::vector<pid_t> started;
    // waitpid gives 0 while the child runs; its id (just reaped) or -1 (not waitable) drops the
    // entry.
    std::erase_if(started, [](pid_t p) { return waitpid(p, nullptr, WNOHANG) != 0; });
    std::vector<char*> argv{const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) return false;
    started.push_back(pid);
    return true;
}

int Browser::Start(const std::string& url) {
    if (!IsOpenable(url)) return -1;
    std::vector<char*> argv{const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return static_cast<int>(pid);
}

std::optional<bool> Browser::HasOpened(int pid) {
    // waitpid takes -1 as any child and 0 as the process group, so a failed Start's -1 must not
    // reach it: it could reap a child of Open.
    if (pid <= 0) return false;
    int status = 0;
    const pid_t done = waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
    if (done == 0) return std::nullopt;
    if (done < 0) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace zq
