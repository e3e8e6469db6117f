#pragma once
// alsa-lib writes every failed step of a device probe straight to stderr: on a machine without
// a sound card that is about eight lines at each start, ahead of the one line that says there
// is no sound. Its handler sends them to the log at debug level instead. The handler is one
// pointer in alsa-lib, shared with SDL's ALSA driver whether SDL linked or loaded the library.
namespace zq {

class AlsaErrorHandler {
public:
    // Installs the handler the first time; later calls do nothing. Any thread: the handler may
    // be called on SDL's audio and device-watch threads as well as on the caller's.
    static void Install();
};

}  // namespace zq
