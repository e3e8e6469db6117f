#pragma once
// Output for runs without a display. The window renderer works unchanged on SDL's offscreen
// video driver (EGL, e.g. Mesa's llvmpipe), drawing on the GPU path several times faster than
// the software renderer; where that driver or an accelerated renderer is missing, the software
// renderer draws the same picture.
#include <memory>

#include "runtime/gfx/Renderer.h"

namespace zq {

class HeadlessRenderer {
public:
    enum class Kind { Best, Software };

    // Never throws for a missing offscreen driver: it falls back (and logs why once).
    static std::unique_ptr<Renderer> Create(int width, int height, Kind kind = Kind::Best);
};

}  // namespace zq
