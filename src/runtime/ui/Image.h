#pragma once
// Image: draws a sprite (or a plain colour without one) over its node's rect.
//   Simple: the sprite stretched over the rect (or fitted, keeping its aspect, with preserveAspect);
//   Sliced: nine-slice, corners kept at their pixel size (in UI units) and the middle stretched;
//   Filled: only the fraction `fillAmount` of the rect, from the left (horizontal) or the bottom
//           (vertical), or from the other end when fillOrigin is 1 — progress bars.
#include <memory>

#include "runtime/gfx/Sprite.h"
#include "runtime/ui/Graphic.h"

namespace zq {

class Image final : public Graphic {
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical };

    std::shared_ptr<Sprite> sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1.0f;
    int fillOrigin = 0;
    bool preserveAspect = false;
    // Scales a sliced border: UI units per sprite pixel.
    float borderScale = 1.0f;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Image>(*this); }
    void Draw(UiDrawContext& ctx) override;
};

}  // namespace zq
