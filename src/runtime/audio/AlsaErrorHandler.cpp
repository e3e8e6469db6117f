#include "runtime/audio/AlsaErrorHandler.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

#include "runtime/Log.h"

namespace zq {

namespace alsa {
// alsa-lib's header declares this one outside its extern "C" block.
// NOLINTNEXTLINE(readability-identifier-naming)
extern "C" snd_local_error_handler_t snd_lib_error_set_local(snd_local_error_handler_t func);
}  // namespace alsa

namespace {

const LogChannel& Log() {
    static const std::shared_ptr<LogChannel> CHANNEL = LogChannel::Get("AlsaErrorHandler");
    return *CHANNEL;
}

// The same facts alsa-lib's own handler prints: where, what, and the error's text.
__attribute__((format(printf, 5, 6))) void Handle(const char* file, int line, const char* function, int err, const char* fmt,
                                                  ...) noexcept {
    va_list args;
    va_start(args, fmt);
    // A handler of this thread's own goes first, as with alsa-lib's default handler: alsa-lib
    // mutes the expected failures of its device-name probe that way.
    const snd_local_error_handler_t local = alsa::snd_lib_error_set_local(nullptr);
    alsa::snd_lib_error_set_local(local);
    if (local) {
        local(file, line, function, err, fmt, args);
        va_end(args);
        return;
    }
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    try {
        std::string message =
            std::string(file ? file : "?") + ":" + std::to_string(line) + " (" + (function ? function : "?") + ") " + text;
        if (err != 0) message += std::string(": ") + snd_strerror(err);
        Log().Debug(message);
    } catch (...) {
        // Called from C: a line that cannot be logged is dropped.
    }
}

}  // namespace

void AlsaErrorHandler::Install() {
    static const bool INSTALLED = [] {
        snd_lib_error_set_handler(&Handle);
        return true;
    }();
    (void)INSTALLED;
}

}  // namespace zq
