/*
 * Turns one image into textured quads on the draw context. Draw stops early when the tint and
 * group alpha leave nothing visible, then takes one path by type: nine quads for Sliced, one
 * cropped quad for Filled, otherwise one quad that may be fitted to the sprite's aspect. A sliced
 * image without a texture falls through to that last path.
 */
#include "runtime/ui/Image.h"

#include <algorithm>

#include "runtime/ui/Node.h"
#include "runtime/ui/UiDrawContext.h"

namespace zq {

void Image::Draw(UiDrawContext& ctx) {
    Color c = DrawColor(ctx.alpha);
    if (c.a <= 0.0f) return;
    Rect r = node().Rect().rect();
    const Texture* tex = sprite ? sprite->texture.get() : nullptr;
    Rect uv = sprite ? sprite->uv : Rect{0, 0, 1, 1};

    if (type == Type::Sliced && sprite && tex) {
        float tw = static_cast<float>(tex->Width()), th = static_cast<float>(tex->Height());
        float bl = sprite->border[0], bb = sprite->border[1], br = sprite->border[2], bt = sprite->border[3];
        // Border sizes in UI units, shrunk together when the rect is smaller than the border.
        float sx = borderScale, sy = borderScale;
        // Borders of 10 and 10 at scale 1 in a rect 16 wide give sx = 0.8, so each side takes 8
        // and the middle column shrinks to zero instead of the sides overlapping.
        if ((bl + br) * sx > r.width && bl + br > 0) sx = r.width / (bl + br);
        if ((bb + bt) * sy > r.height && bb + bt > 0) sy = r.height / (bb + bt);
        const float xs[4] = {r.xMin(), r.xMin() + bl * sx, r.xMax() - br * sx, r.xMax()};
        const float ys[4] = {r.yMin(), r.yMin() + bb * sy, r.yMax() - bt * sy, r.yMax()};
        // The uv cuts use the unscaled border in texels, so shrinking the border on screen
        // squeezes its picture rather than cropping it.
        const float us[4] = {uv.xMin(), uv.xMin() + bl / tw, uv.xMax() - br / tw, uv.xMax()};
        const float vs[4] = {uv.yMin(), uv.yMin() + bb / th, uv.yMax() - bt / th, uv.yMax()};
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
                Rect cell = Rect::MinMax(xs[i], ys[j], xs[i + 1], ys[j + 1]);
                Rect cuv = Rect::MinMax(us[i], vs[j], us[i + 1], vs[j + 1]);
                ctx.AddQuad(tex, cell, cuv, c);
            }
        }
        return;
    }

    if (type == Type::Filled) {
        float f = std::clamp(fillAmount, 0.0f, 1.0f);
        if (f <= 0.0f) return;
        if (fillMethod == FillMethod::Horizontal) {
            float w = r.width * f, du = uv.width * f;
            // xMax() depends on the width, so the far-end case moves x before it shrinks the
            // width. With width 200 and f = 0.25, x moves right by 150 and the last quarter of the
            // uv is shown.
            if (fillOrigin == 0) { r.width = w; uv.width = du; }
            else { r.x = r.xMax() - w; r.width = w; uv.x = uv.xMax() - du; uv.width = du; }
        } else {
            float h = r.height * f, dv = uv.height * f;
            if (fillOrigin == 0) { r.height = h; uv.height = dv; }
            else { r.y = r.yMax() - h; r.height = h; uv.y = uv.yMax() - dv; uv.height = dv; }
        }
        ctx.AddQuad(tex, r, uv, c);
        return;
    }

    if (preserveAspect && sprite && tex) {
        Vector2 ps = sprite->PixelSize();
        if (ps.x > 0 && ps.y > 0 && r.width > 0 && r.height > 0) {
            // The smaller ratio fits both sides: a 64 by 64 sprite in a 100 by 50 rect gets k =
            // 0.78125, so it draws 50 by 50, moved in by 25.
            float k = std::min(r.width / ps.x, r.height / ps.y);
            float w = ps.x * k, h = ps.y * k;
            r = {r.x + (r.width - w) * 0.5f, r.y + (r.height - h) * 0.5f, w, h};
        }
    }
    ctx.AddQuad(tex, r, uv, c);
}

}  // namespace zq
