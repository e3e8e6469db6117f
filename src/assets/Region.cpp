/*
 * Turns an atlas rectangle in pixels, with y counted down from the top, into quad corners and
 * texture coordinates that are worked out once in the constructor. The sprite is built later from
 * the original rectangle without the margin, but with the same frame, so both place the picture
 * alike.
 */
#include "assets/Region.h"

#include <algorithm>

#include "runtime/gfx/Texture.h"

namespace zq {

Region::Region(std::string name_, const Texture* atlas_, std::int32_t x_, std::int32_t y_, std::int32_t w_,
               std::int32_t h_, float px_, float py_, std::int32_t pw_, std::int32_t ph_)
    : name(std::move(name_)), atlas(atlas_), x_orig(x_), y_orig(y_), w_orig(w_), h_orig(h_) {
    // Zero means "not given": the anchor falls back to the middle of the frame, and the frame to
    // the rectangle's own size.
    px = Or(px_, static_cast<float>(Or(pw_, w_)) * 0.5f);
    py = Or(py_, static_cast<float>(Or(ph_, h_)) * 0.5f);
    // At least 1, because it divides the corners below and an empty region has no width.
    ps = std::max(1, Or(pw_, w_));
    // One pixel of margin on every side hides the seams of bilinear sampling.
    x = static_cast<float>(x_) - 1.0f;
    y = static_cast<float>(y_) - 1.0f;
    w = static_cast<float>(w_) + 2.0f;
    h = static_cast<float>(h_) + 2.0f;
    const float s = static_cast<float>(ps);
    // The frame width scales both axes. A 100 by 50 rectangle with no frame given has px 50, py
    // 25, ps 100 and a padded size of 102 by 52, so x runs from -1.02 to 1.02 and y from -0.02 to
    // 1.02.
    vx0 = (2.0f * px - w) / s - 1.0f;
    vx1 = (2.0f * px + w) / s - 1.0f;
    vy0 = 1.0f - (2.0f * py + h) / s;
    vy1 = 1.0f - (2.0f * py - h) / s;
    if (atlas && atlas->Width() > 0 && atlas->Height() > 0) {
        const float aw = static_cast<float>(atlas->Width());
        const float ah = static_cast<float>(atlas->Height());
        tx0 = x / aw;
        tx1 = (x + w) / aw;
        // Flipped, as texture coordinates count up from the bottom. ty0 is the top edge, while vy0
        // is the bottom one.
        ty0 = 1.0f - y / ah;
        ty1 = 1.0f - (y + h) / ah;
    } else {
        tx0 = 0.0f;
        tx1 = 1.0f;
        ty0 = 1.0f;
        ty1 = 0.0f;
    }
}

std::shared_ptr<Region> Region::NewFromDescriptor(std::string name, const Texture* atlas, const Descriptor& r) {
    return std::make_shared<Region>(std::move(name), atlas, r.x, r.y, r.w, r.h, r.px, r.py, r.pw, r.ph);
}

std::shared_ptr<Region> Region::NewEmpty() { return std::make_shared<Region>("", nullptr, 0, 0, 0, 0, 0.0f, 0.0f, 0, 0); }

const std::shared_ptr<Region>& Region::Zero() {
    static const std::shared_ptr<Region> ZERO = NewEmpty();
    return ZERO;
}

const AssetSprite* Region::GetSprite() {
    if (!isSpriteInitialized) {
        // Set even when there is no atlas, so the attempt is made once; after Dispose the result
        // stays null.
        isSpriteInitialized = true;
        if (atlas) {
            AssetSprite s;
            s.name = name;
            s.texture = atlas;
            const float H = static_cast<float>(atlas->Height());
            s.rect = Rect(static_cast<float>(x_orig), H - static_cast<float>(y_orig) - static_cast<float>(h_orig),
                          static_cast<float>(w_orig), static_cast<float>(h_orig));
            const float half = static_cast<float>(ps) * 0.5f;
            const float wo = w_orig != 0 ? static_cast<float>(w_orig) : 1.0f;
            const float ho = h_orig != 0 ? static_cast<float>(h_orig) : 1.0f;
            // The pivot is the frame centre as a fraction of the rectangle. For the 100 by 50
            // case, half is 50, so x is 0.5 and y is 0.5 - 25 / 50 = 0, the bottom edge.
            s.pivot = Vector2{(half - px) / wo + 0.5f, 0.5f - (half - py) / ho};
            s.pixelsPerUnit = static_cast<float>(ps);
            sprite = std::move(s);
        }
    }
    return sprite ? &*sprite : nullptr;
}

void Region::Dispose() {
    sprite.reset();
    atlas = nullptr;
}

}  // namespace zq
