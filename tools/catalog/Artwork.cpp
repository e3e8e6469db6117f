/*
 * Paints game artwork from formulas: worm skins and their accessories, food, power-ups, icons,
 * auras and an avatar. A method gets a Canvas and a tile, then paints back to front, so the order
 * of the calls decides what covers what. Draw takes a signed distance, negative inside, plus a
 * colour function; max() intersects two shapes, adding a constant shrinks one, and abs() minus a
 * width leaves an outline. Fill takes a colour function alone, whose alpha makes the shape. Worm
 * parts face +x, and y grows downwards. Nothing is kept between calls except what is on the
 * canvas.
 */
#include "Artwork.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zq::tools {

namespace {
constexpr float PI = 3.14159265358979f;
const Rgba WHITE{1, 1, 1, 1};
const Rgba BLACK{0, 0, 0, 1};

// Smoothstep: 0 at e0, 1 at e1, with a flat slope at both ends. The edges may come in falling
// order, which the auras use to fade out: Smooth(1.0, 0.6, 0.8) has t = 0.5 and gives 0.5, while x
// = 1 gives 0. Equal edges would divide by zero.
float Smooth(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}
// Replaces the alpha rather than multiplying it, so an alpha already in the colour is lost. The
// argument is a copy; the caller's colour stays as it was.
Rgba WithAlpha(Rgba c, float a) {
    c.a = a;
    return c;
}
}  // namespace

// The pattern is chosen per pixel in coordinates scaled to the body, so it looks the same at each
// size. The radius stops 2 pixels short of the tile edge: size 64 gives r = 30. The size has to be
// above 4, because u and v divide by r.
void Artwork::SkinBase(Canvas& c, int ox, int oy, int size, const SkinStyle& st) {
    float s = static_cast<float>(size);
    float cx = ox + s / 2, cy = oy + s / 2, r = s / 2 - 2;
    auto sdf = [=](float x, float y) { return SdCircle(x, y, cx, cy, r); };
    c.Draw(ox, oy, ox + size, oy + size, sdf, [=](float x, float y) {
        float u = (x - cx) / r, v = (y - cy) / r;  // -1..1
        float d = std::hypot(u, v);
        Rgba col = st.primary;
        switch (st.pattern) {
            case SkinPattern::SOLID: break;
            // The sine changes sign every 1 / 1.6 = 0.625 of u, so about three bands fit in the
            // width of 2. Adding 1 to the phase swaps the two colours, and adding 2 brings the
            // same picture back.
            case SkinPattern::STRIPES: {
                // Bands across the body (perpendicular to the spine, which runs along x).
                float band = std::sin((u * 1.6f + st.phase) * PI);
                col = Mix(st.primary, st.secondary, Smooth(-0.15f, 0.15f, band));
                break;
            }
            // The plane is cut into unit cells with a spot in each, and fx, fy is the offset from
            // the nearest spot's centre. Each column is shifted a quarter cell against the one
            // before it.
            case SkinPattern::SPOTS: {
                float sx = u * 2.2f + st.phase * 2.0f, sy = v * 2.2f;
                float fx = sx - std::round(sx), fy = sy - std::round(sy) + 0.25f * std::round(sx);
                // The column shift can push fy out of its cell, so it is wrapped again; without
                // this, spots would be cut at cell borders. In column 2 with sy = 0.4, fy becomes
                // 0.4 + 0.5 = 0.9 and wraps to -0.1, inside the spot.
                fy -= std::round(fy);
                float spot = std::hypot(fx, fy);
                col = Mix(st.secondary, st.primary, Smooth(0.26f, 0.32f, spot));
                break;
            }
            // The colour flips every 0.4 of the radius. With phase 0 the secondary colour fills d
            // = 0 to 0.4, the primary 0.4 to 0.8, and the secondary returns at the rim.
            case SkinPattern::RINGS: {
                float ring = std::sin((d * 2.5f - st.phase) * PI);
                col = Mix(st.primary, st.secondary, Smooth(-0.2f, 0.2f, ring));
                break;
            }
            // The border between the halves is a sine of height 0.15 with one full period across
            // the body. The secondary colour lies above it and the primary below.
            case SkinPattern::SPLIT: {
                col = Mix(st.secondary, st.primary, Smooth(-0.08f, 0.08f, v + 0.15f * std::sin((u + st.phase) * PI)));
                break;
            }
            // The star's edge runs between 0.35 and 0.75 of the radius. The angle is multiplied by
            // a whole number, so the jump of atan2 from pi to -pi leaves no seam. A phase of 0.4
            // turns it by 72 degrees, onto itself.
            case SkinPattern::STAR: {
                float ang = std::atan2(v, u) + st.phase * PI;
                float star = 0.55f + 0.2f * std::cos(ang * 5);
                col = Mix(st.secondary, st.primary, Smooth(star - 0.06f, star + 0.06f, d));
                break;
            }
        }
        // Round shading: light from the upper left, a darker rim, a soft highlight.
        float shade = 1.08f - 0.38f * Smooth(0.35f, 1.0f, d) - 0.12f * (u + v) * 0.5f;
        // The factor is 1.08 at the centre, about 0.79 at the upper left rim and about 0.61 at the
        // lower right. It comes after the pattern so that both colours are shaded alike.
        col = Scale(col, shade);
        // The highlight peaks at 45 percent white and drops to about 17 percent a third of a
        // radius away. It is mixed in after the shading, which would otherwise dim it.
        float hl = std::exp(-((u + 0.35f) * (u + 0.35f) + (v + 0.4f) * (v + 0.4f)) * 9.0f) * 0.45f;
        col = Mix(col, WHITE, hl);
        // The body is opaque whatever alpha the style colours or the mixing left; its outline
        // comes from the distance function alone.
        col.a = 1;
        return col;
    });
}

// A round halo that fades through alpha, so it uses Fill instead of a shape. The colour turns up
// to a quarter whiter towards the centre, and the alpha of the given colour is ignored.
void Artwork::Glow(Canvas& c, int ox, int oy, int size, const Rgba& color, float strength) {
    float s = static_cast<float>(size);
    float cx = ox + s / 2, cy = oy + s / 2;
    c.Fill(ox, oy, ox + size, oy + size, [=](float x, float y) {
        float d = std::hypot(x - cx, y - cy) / (s / 2);
        // Corners of the tile lie at d of about 1.41, where 1 - d is negative and pow would give
        // NaN; the test for d >= 1 prevents that. Halfway out, the alpha is 0.5^1.6 = 0.33 times
        // the strength.
        float a = d >= 1 ? 0.0f : std::pow(1 - d, 1.6f) * strength;
        return WithAlpha(Mix(color, WHITE, 0.25f * (1 - d)), std::clamp(a, 0.0f, 1.0f));
    });
}

// Two eyes lie side by side across the head, at 27 and 73 percent of the height. The kind is taken
// modulo 3: 0 is plain, 1 adds a lid, 2 flattens the eye and adds a brow. The tighter of width and
// height sets the radius: a 32 by 64 tile gives 14 from both.
void Artwork::Eyes(Canvas& c, int ox, int oy, int w, int h, int kind, const Rgba& iris) {
    float fw = static_cast<float>(w), fh = static_cast<float>(h);
    float er = std::min(fw / 2 - 2, fh / 4 - 2);
    for (int side = 0; side < 2; ++side) {
        float cx = ox + fw / 2, cy = oy + fh * (side == 0 ? 0.27f : 0.73f);
        float ry = er * (kind % 3 == 2 ? 0.82f : 1.0f);
        // Sclera with a dark outline.
        c.Draw(ox, oy, ox + w, oy + h, [=](float x, float y) { return SdEllipse(x, y, cx, cy, er + 1.5f, ry + 1.5f); },
               [](float, float) { return Rgba{0.08f, 0.07f, 0.1f, 1}; });
        // This ellipse is 1.5 smaller than the dark one below it, and the part left uncovered is
        // the outline.
        c.Draw(ox, oy, ox + w, oy + h, [=](float x, float y) { return SdEllipse(x, y, cx, cy, er, ry); },
               [=](float x, float y) {
                   float t = std::hypot(x - cx, y - cy) / er;
                   return Mix(WHITE, Rgba{0.82f, 0.85f, 0.92f, 1}, Smooth(0.4f, 1.0f, t));
               });
        // Iris looks forward (+x).
        float ix = cx + er * 0.28f, ir = er * 0.62f;
        // The iris centre is 0.28 er ahead and its radius 0.62 er, so its front edge reaches 0.9
        // er and stays within the white. Larger factors would let it spill out, since it is not
        // clipped to the eye.
        c.Draw(ox, oy, ox + w, oy + h, [=](float x, float y) { return SdCircle(x, y, ix, cy, ir); },
               [=](float x, float y) {
                   float t = std::hypot(x - ix, y - cy) / ir;
                   return Mix(Scale(iris, 1.25f), Scale(iris, 0.6f), t);
               });
        c.Draw(ox, oy, ox + w, oy + h, [=](float x, float y) { return SdCircle(x, y, ix + ir * 0.12f, cy, ir * 0.5f); },
               [](float, float) { return BLACK; });
        // The glint goes on after the pupil, which would otherwise hide the part where they
        // overlap.
        c.Draw(ox, oy, ox + w, oy + h,
               [=](float x, float y) { return SdCircle(x, y, ix - ir * 0.25f, cy - ir * 0.3f, ir * 0.22f); },
               [](float, float) { return Rgba{1, 1, 1, 0.95f}; });
        // max() with a half-plane keeps only the part of the eye behind x = cx - 0.1 er. It has to
        // follow the iris and pupil, because the lid covers their back edge.
        if (kind % 3 == 1) {
            // Sleepy lid over the back half.
            c.Draw(ox, oy, ox + w, oy + h,
                   [=](float x, float y) { return std::max(SdEllipse(x, y, cx, cy, er, ry), (x - cx) + er * 0.1f); },
                   [](float, float) { return Rgba{0.72f, 0.62f, 0.8f, 1}; });
        }
        if (kind % 3 == 2) {
            // Brows: a short bar beside each eye, angled forward.
            float by = side == 0 ? cy - ry - 3 : cy + ry + 3;
            // The sign flips between the eyes so that both brows come closer to their eye at the
            // front end, which gives a mirrored frown. In both cases the rear end is 3 further out
            // and the front end 3 further in.
            float tilt = side == 0 ? 3.0f : -3.0f;
            c.Draw(ox, oy, ox + w, oy + h,
                   [=](float x, float y) { return SdCapsule(x, y, cx - er * 0.7f, by - tilt, cx + er * 0.7f, by + tilt, 2.2f); },
                   [](float, float) { return Rgba{0.1f, 0.08f, 0.08f, 1}; });
        }
    }
}

// All four mouths are placed from `front`, at 80 percent of the width, and from R. The circle's
// centre is set back by R, so its foremost point falls exactly on `front`. The kind is taken
// modulo 4.
void Artwork::Mouth(Canvas& c, int ox, int oy, int w, int h, int kind, const Rgba& color) {
    float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // The mouth sits at the front of the head: a curve across the worm, bulging forward (+x).
    float R = fh * 0.42f;
    float front = ox + fw * 0.8f;
    float cx = front - R, cy = oy + fh / 2;
    int x1 = ox + w, y1 = oy + h;
    auto arc = [=](float x, float y, float thickness) {
        float d = std::abs(std::hypot(x - cx, y - cy) - R) - thickness;
        return std::max(d, -(x - (front - R * 0.35f)));
    };
    switch (kind % 4) {
        case 0:  // smile
            c.Draw(ox, oy, x1, y1, [=](float x, float y) { return arc(x, y, 2.2f); },
                   [=](float, float) { return Scale(color, 0.5f); });
            break;
        case 1: {  // open mouth with a tongue
            // The half width equals the distance from the centre to `front`, so the ellipse just
            // touches it. The tongue below reuses this shape in max(), which keeps it from
            // sticking out of the mouth.
            auto open = [=](float x, float y) { return SdEllipse(x, y, front - fw * 0.28f, cy, fw * 0.28f, R * 0.75f); };
            c.Draw(ox, oy, x1, y1, open, [](float, float) { return Rgba{0.25f, 0.05f, 0.08f, 1}; });
            c.Draw(ox, oy, x1, y1,
                   [=](float x, float y) { return std::max(open(x, y), SdCircle(x, y, front - fw * 0.15f, cy + R * 0.3f, R * 0.45f)); },
                   [](float, float) { return Rgba{0.95f, 0.4f, 0.5f, 1}; });
            break;
        }
        case 2: {  // cat mouth: two small arcs meeting on the centre line
            // k is -1 and then 1. Both circles have their centre rr away from the centre line, so
            // they touch each other on it, and the half-plane keeps the forward half of each.
            for (int k = -1; k <= 1; k += 2) {
                float rr = R * 0.48f, ccx = front - rr, ccy = cy + k * rr;
                c.Draw(ox, oy, x1, y1,
                       [=](float x, float y) { return std::max(std::abs(std::hypot(x - ccx, y - ccy) - rr) - 1.8f, -(x - ccx)); },
                       [=](float, float) { return Scale(color, 0.45f); });
            }
            break;
        }
        // Also takes the negative remainders that a negative kind gives. The teeth are the same
        // shape cut further forward, at 0.22 R instead of 0.45 R, so a dark strip stays visible
        // behind them.
        default: {  // big grin with teeth
            auto grin = [=](float x, float y) { return std::max(SdCircle(x, y, cx, cy, R), -(x - (front - R * 0.45f))); };
            c.Draw(ox, oy, x1, y1, grin, [](float, float) { return Rgba{0.2f, 0.03f, 0.05f, 1}; });
            c.Draw(ox, oy, x1, y1, [=](float x, float y) { return std::max(grin(x, y), -(x - (front - R * 0.22f))); },
                   [](float, float) { return Rgba{0.97f, 0.97f, 0.95f, 1}; });
            break;
        }
    }
}

// Hats are seen from above, centred on the tile and sized in fractions of it, so they scale
// freely. The kind is taken modulo 5, and negative remainders end up at the flower.
void Artwork::Hat(Canvas& c, int ox, int oy, int size, int kind, const Rgba& color) {
    float s = static_cast<float>(size);
    float cx = ox + s / 2, cy = oy + s / 2;
    int x1 = ox + size, y1 = oy + size;
    switch (kind % 5) {
        // The brim is painted first so that the dome hides its rear part. It reaches 0.48 s ahead
        // of the centre and the dome 0.28 s, which leaves 0.2 s of brim in view.
        case 0: {  // cap with a brim reaching forward
            c.Draw(ox, oy, x1, y1, [=](float x, float y) { return SdEllipse(x, y, cx + s * 0.22f, cy, s * 0.26f, s * 0.3f); },
                   [=](float, float) { return Scale(color, 0.7f); });
            c.Draw(ox, oy, x1, y1, [=](float x, float y) { return SdCircle(x, y, cx - s * 0.05f, cy, s * 0.33f); },
                   [=](float x, float y) {
                       float t = std::hypot(x - cx + s * 0.12f, y - cy + s * 0.1f) / (s * 0.4f);
                       return Mix(Scale(color, 1.2f), Scale(color, 0.75f), t);
                   });
            c.Draw(ox, oy, x1, y1, [=](float x, float y) { return SdCircle(x, y, cx - s * 0.05f, cy, s * 0.06f); },
                   [](float, float) { return WHITE; });
            break;
        }
        case 1: {  // crown: a ring of points
            c.Draw(ox, oy, x1, y1,
                   [=](float x, float y) {
                       float ang = std::atan2(y - cy, x - cx);
                       float rr = s * (0.36f + 0.08f * std::cos(ang * 7));
                       // The second term cuts the hole: it is positive within 0.2 s of the centre.
                       // The outer edge swings between 0.28 s and 0.44 s, so the ring is never
                       // thinner than 0.08 s.
                       return std::max(std::hypot(x - cx, y - cy) - rr, s * 0.2f - std::hypot(x - cx, y - cy));
                   },
                   [=](float x, float) {
                       float t = (x - ox) / s;
                       return Mix(Hex(0xFFE27A), Hex(0xD99A16), t);
                   });
            // Gems sit at multiples of 2 pi / 7, where the cosine of the outline peaks, so each
            // lies under a point. Colours alternate, but seven is odd, so the last gem and the
            // first share one.
            for (int k = 0; k < 7; ++k) {
                float a = k * 2 * PI / 7;
                float gx = cx + std::cos(a) * s * 0.29f, gy = cy + std::sin(a) * s * 0.29f;
                c.Draw(ox, oy, x1, y1, [=](float x, float y) { return SdCircle(x, y, gx, gy, s * 0.035f); },
                       [=](float, float) { return k % 2 ? Hex(0xE0245E) : Hex(0x2E9BFF); });
            }
            break;
        }
        case 2: {  // party cone seen from above: stripes spiralling to a pompom
            c.Draw(ox, oy, x1, y1, [=](float x, float y) { return SdCircle(x, y, cx, cy, s * 0.34f); },
                   [=](float x, float y) {
                       float ang = std::atan2(y - cy, x - cx), d = std::hypot(x - cx, y - cy) / (s * 0.34f);
                       // Four stripes go round; the term in d turns them by 1.5 radians from
                       // centre to rim. The factor of the angle has to stay whole, or a seam shows
                       // where atan2 jumps.
                       float stripe = std::sin(ang * 4 + d * 6);
                       return Scale(Mix(color, Hex(0xFFFFFF), Smooth(-0.1f, 0.1f, stripe) * 0.8f), 1.1f - 0.3f * d);
                   });
            c.Draw(ox, oy, x1, y1, [=](float x, float y) { return SdCircle(x, y, cx, cy, s * 0.09f); },
                   [=](float x, float y) { return Mix(WHITE, Hex(0xFFD34D), std::hypot(x - cx, y - cy) / (s * 0.09f)); });
            break;
        }
        // Three discs on one centre, from large to small. The crown covers all but the outer 0.06
        // s of the second disc, and that ring is the band.
        case 3: {  // top hat: wide brim and a dark crown with a band
            c.Draw(ox, oy, x1, y1, [=](float x, float y) { return SdCircle(x, y, cx, cy, s * 0.42f); },
                   [=](float, float) { return Scale(color, 0.35f); });
            c.Draw(ox, oy, x1, y1, [=](float x, float y) { return SdCircle(x, y, cx, cy, s * 0.27f); },
                   [=](float, float) { return Scale(color, 0.8f); });
            c.Draw(ox, oy, x1, y1, [=](float x, float y) { return SdCircle(x, y, cx, cy, s * 0.21f); },
                   [=](float x, float y) {
                       float t = std::hypot(x - cx + s * 0.06f, y - cy + s * 0.06f) / (s * 0.25f);
                       return Mix(Rgba{0.3f, 0.3f, 0.34f, 1}, Rgba{0.06f, 0.06f, 0.08f, 1}, t);
                   });
            break;
        }
        default: {  // flower
            // Petal centres are 0.2 s apart and the petals 0.15 s in radius, so neighbours overlap
            // and later ones lie on top. They stop 0.05 s short of the middle, a gap that the 0.12
            // s core closes.
            for (int k = 0; k < 6; ++k) {
                float a = k * PI / 3;
                float px = cx + std::cos(a) * s * 0.2f, py = cy + std::sin(a) * s * 0.2f;
                c.Draw(ox, oy, x1, y1, [=](float x, float y) { return SdCircle(x, y, px, py, s * 0.15f); },
                       [=](float x, float y) {
                           return Mix(Scale(color, 1.2f), color, std::hypot(x - px, y - py) / (s * 0.15f));
                       });
            }
            c.Draw(ox, oy, x1, y1, [=](float x, float y) { return SdCircle(x, y, cx, cy, s * 0.12f); },
                   [](float, float) { return Hex(0xFFC928); });
            break;
        }
    }
}

// Lens centres use the same 27 and 73 percent as Eyes, so on tiles of equal size and position the
// glasses sit over the eyes. When the height sets the radius, a lens is one pixel larger than the
// eye.
void Artwork::Glasses(Canvas& c, int ox, int oy, int w, int h, int kind, const Rgba& color) {
    float fw = static_cast<float>(w), fh = static_cast<float>(h);
    float cx = ox + fw / 2;
    float lr = std::min(fw / 2 - 2, fh / 4 - 1);
    int x1 = ox + w, y1 = oy + h;
    std::array<float, 2> cys{oy + fh * 0.27f, oy + fh * 0.73f};
    // Bridge between the lenses.
    c.Draw(ox, oy, x1, y1, [=](float x, float y) { return SdCapsule(x, y, cx + lr * 0.2f, cys[0], cx + lr * 0.2f, cys[1], 2.0f); },
           [=](float, float) { return Scale(color, 0.7f); });
    for (float cy : cys) {
        // The return type is deduced, so each branch must return the same type. The star's radius
        // runs from 0.58 to 1.02 of lr, with one point facing forward.
        auto lens = [=](float x, float y) {
            switch (kind % 3) {
                case 0: return SdCircle(x, y, cx, cy, lr);
                case 1: return SdBox(x, y, cx, cy, lr * 0.85f, lr, 4.0f);
                default: {
                    float ang = std::atan2(y - cy, x - cx);
                    return std::hypot(x - cx, y - cy) - lr * (0.8f + 0.22f * std::cos(ang * 5));
                }
            }
        };
        c.Draw(ox, oy, x1, y1, lens, [=](float, float) { return color; });
        // Adding 3 to the distance shrinks the lens by 3 pixels, so a rim of the frame colour
        // painted just before stays visible.
        c.Draw(ox, oy, x1, y1, [=](float x, float y) { return lens(x, y) + 3.0f; },
               [=](float x, float y) {
                   bool shades = kind % 3 != 0;
                   Rgba tint = shades ? Rgba{0.05f, 0.06f, 0.12f, 0.85f} : Rgba{0.75f, 0.9f, 1.0f, 0.35f};
                   // The streak follows a slanted line and vanishes 0.075 away from it. It is
                   // measured over the whole tile rather than per lens, so one line of light
                   // crosses both.
                   float shine = Smooth(0.7f, 1.0f, 1 - std::abs((x - ox) / fw - (y - oy) / fh * 0.5f - 0.15f) * 4);
                   return Mix(tint, Rgba{1, 1, 1, 0.8f}, shine * 0.6f);
               });
    }
}

// A ball lit from the upper left: brightness falls from 1.15 at the centre to 0.7 at the rim, then
// a highlight of up to 80 percent white is added. The size has to be above 3 for r to be positive.
void Artwork::Food(Canvas& c, int ox, int oy, int size, const Rgba& color) {
    float s = static_cast<float>(size);
    float cx = ox + s / 2, cy = oy + s / 2, r = s / 2 - 1.5f;
    c.Draw(ox, oy, ox + size, oy + size, [=](float x, float y) { return SdCircle(x, y, cx, cy, r); },
           [=](float x, float y) {
               float u = (x - cx) / r, v = (y - cy) / r;
               float d = std::hypot(u, v);
               Rgba col = Scale(color, 1.15f - 0.45f * d * d);
               float hl = std::exp(-((u + 0.3f) * (u + 0.3f) + (v + 0.35f) * (v + 0.35f)) * 10.0f);
               col = Mix(col, WHITE, hl * 0.8f);
               col.a = 1;
               return col;
           });
}

// The clamp keeps the index inside the table. Types above 6 take the last colour, in step with
// Symbol, whose default branch draws the zoom sign for them.
Rgba Artwork::AbilityColor(int type) {
    static const std::array<std::uint32_t, 7> colors{0x36C9FF, 0x7CFF6B, 0xFF4B6E, 0xFFD23F, 0xFF9F1C, 0xC86BFF, 0x4DF2D0};
    return Hex(colors[static_cast<std::size_t>(std::clamp(type, 0, 6))]);
}

// x and y are the top left corner of the centre lines; the strokes reach t further on each side.
// Only the last decimal place is drawn, so 12 shows a 2. The digit must not be negative, as the
// remainder is used as an index.
void Artwork::Digit(Canvas& c, float x, float y, float w, float h, float t, int digit, const Rgba& color) {
    // Seven strokes: top, upper right, lower right, bottom, lower left, upper left, middle.
    static const std::array<std::uint8_t, 10> masks{0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    std::uint8_t m = masks[static_cast<std::size_t>(digit % 10)];
    struct Seg { float ax, ay, bx, by; };
    // Bit i of a mask switches on entry i here, so the two tables must keep the same order. The
    // ends are in units of w and h.
    const std::array<Seg, 7> segs{{{0, 0, 1, 0}, {1, 0, 1, 0.5f}, {1, 0.5f, 1, 1}, {0, 1, 1, 1},
                                   {0, 0.5f, 0, 1}, {0, 0, 0, 0.5f}, {0, 0.5f, 1, 0.5f}}};
    for (int i = 0; i < 7; ++i) {
        if (!(m & (1 << i))) continue;
        const Seg& sg = segs[static_cast<std::size_t>(i)];
        float ax = x + sg.ax * w, ay = y + sg.ay * h, bx = x + sg.bx * w, by = y + sg.by * h;
        // The box leaves room for the stroke and its edge. The cast to int drops the fraction,
        // which the larger margin of 3 at the far side makes up for.
        c.Draw(static_cast<int>(x - t - 2), static_cast<int>(y - t - 2), static_cast<int>(x + w + t + 3),
               static_cast<int>(y + h + t + 3), [=](float px, float py) { return SdCapsule(px, py, ax, ay, bx, by, t); },
               [=](float, float) { return color; });
    }
}

// Signs are laid out in units of s around the centre, with strokes 0.13 s in half width. Strokes
// must keep within about 0.87 of the centre, because the box passed to Draw ends at s.
void Artwork::Symbol(Canvas& c, float cx, float cy, float s, int type, const Rgba& color) {
    int x0 = static_cast<int>(cx - s), y0 = static_cast<int>(cy - s), x1 = static_cast<int>(cx + s + 1),
        y1 = static_cast<int>(cy + s + 1);
    float t = s * 0.13f;
    auto stroke = [&](float ax, float ay, float bx, float by) {
        c.Draw(x0, y0, x1, y1,
               [=](float x, float y) { return SdCapsule(x, y, cx + ax * s, cy + ay * s, cx + bx * s, cy + by * s, t); },
               [=](float, float) { return color; });
    };
    switch (type) {
        case 0:  // velocity: lightning bolt
            stroke(0.15f, -0.7f, -0.25f, 0.05f);
            stroke(-0.25f, 0.05f, 0.25f, -0.05f);
            stroke(0.25f, -0.05f, -0.15f, 0.7f);
            break;
        case 1:  // flexible: a wave
            // Eight straight pieces from -0.7 to 0.7. The phase covers 1.4 * 4.5 = 6.3, almost
            // exactly one full wave.
            for (int k = 0; k < 8; ++k) {
                float a0 = -0.7f + k * 0.175f, a1 = a0 + 0.175f;
                stroke(a0, 0.35f * std::sin(a0 * 4.5f), a1, 0.35f * std::sin(a1 * 4.5f));
            }
            break;
        case 2:  // magnetic: a horseshoe magnet
            // Angles 0 to pi give the lower half circle, since y grows downwards. The two straight
            // arms then start at its ends and go up to the tips, which stay white whatever colour
            // is passed.
            for (int k = 0; k < 10; ++k) {
                float a0 = PI * k / 10, a1 = PI * (k + 1) / 10;
                stroke(0.42f * std::cos(a0), 0.1f + 0.42f * std::sin(a0), 0.42f * std::cos(a1), 0.1f + 0.42f * std::sin(a1));
            }
            stroke(-0.42f, 0.1f, -0.42f, -0.55f);
            stroke(0.42f, 0.1f, 0.42f, -0.55f);
            c.Draw(x0, y0, x1, y1, [=](float x, float y) { return SdBox(x, y, cx - 0.42f * s, cy - 0.52f * s, t * 1.3f, t * 1.1f, 1); },
                   [](float, float) { return WHITE; });
            c.Draw(x0, y0, x1, y1, [=](float x, float y) { return SdBox(x, y, cx + 0.42f * s, cy - 0.52f * s, t * 1.3f, t * 1.1f, 1); },
                   [](float, float) { return WHITE; });
            break;
        case 3:
        case 4:
        case 5: {  // x2, x5, x10
            int value = type == 3 ? 2 : type == 4 ? 5 : 10;
            float th = t * 0.8f;
            stroke(-0.75f, -0.05f, -0.45f, 0.3f);
            stroke(-0.75f, 0.3f, -0.45f, -0.05f);
            float dw = 0.32f * s, dh = 0.75f * s;
            if (value < 10) {
                Digit(c, cx - 0.2f * s, cy - 0.4f * s, dw, dh, th, value, color);
            } else {
                // Two digits have to share the space, so the 1 gets only 60 percent of the width;
                // it ends at -0.108 s and the 0 starts at 0.15 s.
                Digit(c, cx - 0.3f * s, cy - 0.4f * s, dw * 0.6f, dh, th, 1, color);
                Digit(c, cx + 0.15f * s, cy - 0.4f * s, dw, dh, th, 0, color);
            }
            break;
        }
        default:  // zoom: a magnifying glass
            c.Draw(x0, y0, x1, y1,
                   [=](float x, float y) { return std::abs(SdCircle(x, y, cx - 0.12f * s, cy - 0.12f * s, 0.38f * s)) - t; },
                   [=](float, float) { return color; });
            // The ring's centre line crosses the diagonal at about 0.149, so a handle starting at
            // 0.17 overlaps it and leaves no gap.
            stroke(0.17f, 0.17f, 0.6f, 0.6f);
            break;
    }
}

// For size 64, r is 30 and the symbol gets a half size of 21. The symbol follows the gem and its
// rim, and the gloss comes last so that it shines over the symbol too.
void Artwork::PowerUp(Canvas& c, int ox, int oy, int size, int type) {
    float s = static_cast<float>(size);
    float cx = ox + s / 2, cy = oy + s / 2, r = s / 2 - 2;
    Rgba col = AbilityColor(type);
    // A glossy gem: dark rim, bright core, symbol on top.
    c.Draw(ox, oy, ox + size, oy + size, [=](float x, float y) { return SdCircle(x, y, cx, cy, r); },
           [=](float x, float y) {
               float d = std::hypot(x - cx, y - cy) / r;
               return Mix(Scale(col, 1.3f), Scale(col, 0.45f), d * d);
           });
    c.Draw(ox, oy, ox + size, oy + size, [=](float x, float y) { return std::abs(SdCircle(x, y, cx, cy, r - 2)) - 1.2f; },
           [](float, float) { return Rgba{1, 1, 1, 0.7f}; });
    Symbol(c, cx, cy, r * 0.7f, type, WHITE);
    c.Fill(ox, oy, ox + size, oy + size, [=](float x, float y) {
        float u = (x - cx) / r + 0.3f, v = (y - cy) / r + 0.45f;
        float a = std::exp(-(u * u * 3 + v * v * 9)) * 0.5f;
        // Fill has no shape to stop at, so the gloss is cut off at the gem's edge here; otherwise
        // it would tint the corners of the tile.
        return Rgba{1, 1, 1, std::hypot(x - cx, y - cy) < r ? a : 0.0f};
    });
}

// Uses the same colour and sign for a type as PowerUp, which ties the icon to the pickup. Here the
// colour goes into the ring and the sign, over a dark, slightly translucent disc.
void Artwork::AbilityIcon(Canvas& c, int ox, int oy, int size, int type) {
    float s = static_cast<float>(size);
    float cx = ox + s / 2, cy = oy + s / 2, r = s / 2 - 2;
    Rgba col = AbilityColor(type);
    c.Draw(ox, oy, ox + size, oy + size, [=](float x, float y) { return SdCircle(x, y, cx, cy, r); },
           [=](float x, float y) {
               float d = std::hypot(x - cx, y - cy + r * 0.3f) / (r * 1.4f);
               return Mix(Rgba{0.16f, 0.17f, 0.24f, 0.92f}, Rgba{0.06f, 0.06f, 0.1f, 0.92f}, d);
           });
    c.Draw(ox, oy, ox + size, oy + size, [=](float x, float y) { return std::abs(SdCircle(x, y, cx, cy, r - 1.5f)) - 1.6f; },
           [=](float, float) { return col; });
    Symbol(c, cx, cy, r * 0.62f, type, col);
}

void Artwork::Unknown(Canvas& c, int ox, int oy, int size) {
    float s = static_cast<float>(size);
    float cx = ox + s / 2, cy = oy + s / 2, r = s / 2 - 2;
    c.Draw(ox, oy, ox + size, oy + size, [=](float x, float y) { return SdCircle(x, y, cx, cy, r); },
           [](float, float) { return Rgba{0.55f, 0.55f, 0.6f, 1}; });
    float t = s * 0.07f;
    Rgba w = WHITE;
    auto stroke = [&](float ax, float ay, float bx, float by) {
        c.Draw(ox, oy, ox + size, oy + size,
               [=](float x, float y) { return SdCapsule(x, y, cx + ax * r, cy + ay * r, cx + bx * r, cy + by * r, t); },
               [=](float, float) { return w; });
    };
    for (int k = 0; k < 8; ++k) {  // question mark hook
        // The hook starts at the left, passes over the top and ends at 2.44 pi, about (0.06,
        // 0.09), where the stem takes over.
        float a0 = PI * (1.0f + k * 0.18f), a1 = PI * (1.0f + (k + 1) * 0.18f);
        stroke(0.3f * std::cos(a0), -0.2f + 0.3f * std::sin(a0), 0.3f * std::cos(a1), -0.2f + 0.3f * std::sin(a1));
    }
    stroke(0.0f, 0.05f, 0.0f, 0.25f);
    // A stroke of zero length serves as the dot, so SdCapsule has to accept two equal end points.
    stroke(0.0f, 0.5f, 0.0f, 0.5f);
}

void Artwork::MagnetAura(Canvas& c, int ox, int oy, int w, int h) {
    float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // Arcs in front of the head, brightest on the centre line.
    c.Fill(ox, oy, ox + w, oy + h, [=](float x, float y) {
        float u = (x - ox) / fw, v = (y - oy) / fh * 2 - 1;
        // The v * v term delays the arcs away from the centre line, so they bulge forward: at the
        // top and bottom edge they lie 0.8 / 3 = 0.27 of the width further back.
        float arcs = 0.5f + 0.5f * std::cos((u * 3.0f + v * v * 0.8f) * 2 * PI);
        // Every factor reaches 0 at a border of the tile, so the aura ends without a visible edge.
        float fade = (1 - v * v) * Smooth(0.0f, 0.25f, u) * Smooth(1.0f, 0.6f, u);
        return Rgba{1.0f, 0.35f + 0.3f * arcs, 0.55f, std::clamp(arcs * fade * 0.85f, 0.0f, 1.0f)};
    });
}

void Artwork::VelocityAura(Canvas& c, int ox, int oy, int w, int h) {
    float fw = static_cast<float>(w), fh = static_cast<float>(h);
    c.Fill(ox, oy, ox + w, oy + h, [=](float x, float y) {
        float u = (x - ox) / fw, v = (y - oy) / fh * 2 - 1;
        // A chevron of speed streaks opening backwards.
        float lines = 0.5f + 0.5f * std::cos(v * 9 * PI);
        // The wedge narrows towards the front: at u = 0 it covers the full height, at u = 0.5 it
        // ends at |v| = 0.56, and at u = 1 nothing is left.
        float wedge = Smooth(0.0f, 0.12f, (1 - u) * 0.9f - std::abs(v) * 0.8f);
        float a = wedge * (0.35f + 0.65f * lines) * Smooth(0.0f, 0.3f, u);
        return Rgba{0.45f + 0.3f * lines, 0.85f, 1.0f, std::clamp(a * 0.9f, 0.0f, 1.0f)};
    });
}

// The two bands are half a wave apart and meant as a pair: at u = 0.125 one is at v = 0.78 and the
// other at 0.22, and they cross at u = 0.25. Each is solid within 0.05 of its line and gone at
// 0.35.
void Artwork::FlexBand(Canvas& c, int ox, int oy, int w, int h, bool upper) {
    float fw = static_cast<float>(w), fh = static_cast<float>(h);
    c.Fill(ox, oy, ox + w, oy + h, [=](float x, float y) {
        float u = (x - ox) / fw, v = (y - oy) / fh;
        float wave = 0.5f + 0.28f * std::sin(u * 4 * PI + (upper ? 0.0f : PI));
        float d = std::abs(v - wave);
        float a = Smooth(0.35f, 0.05f, d) * Smooth(0.0f, 0.15f, u) * Smooth(1.0f, 0.85f, u);
        return Rgba{0.55f, 1.0f, 0.45f, std::clamp(a, 0.0f, 1.0f)};
    });
}

// Always paints from the canvas origin, with no offset to place it elsewhere. The body is clipped
// to the badge by max(); its top and the bottom of the head meet 0.2 s below the centre.
void Artwork::GuestAvatar(Canvas& c, int size) {
    float s = static_cast<float>(size);
    float cx = s / 2, cy = s / 2;
    c.Draw(0, 0, size, size, [=](float x, float y) { return SdCircle(x, y, cx, cy, s / 2 - 1); },
           [=](float x, float y) { return Mix(Hex(0x5B8CFF), Hex(0x8E54E9), (x + y) / (2 * s)); });
    // A friendly worm head peeking up: body arc and a face.
    c.Draw(0, 0, size, size,
           [=](float x, float y) {
               return std::max(SdCircle(x, y, cx, cy + s * 0.62f, s * 0.42f), SdCircle(x, y, cx, cy, s / 2 - 1));
           },
           [=](float, float) { return Hex(0xB8F36B); });
    c.Draw(0, 0, size, size, [=](float x, float y) { return SdCircle(x, y, cx, cy - s * 0.05f, s * 0.25f); },
           [=](float x, float y) {
               float d = std::hypot(x - cx + s * 0.08f, y - cy + s * 0.12f) / (s * 0.32f);
               return Mix(Hex(0xD6FF9A), Hex(0x7CC93D), d);
           });
    for (int k = -1; k <= 1; k += 2) {
        float ex = cx + k * s * 0.09f, ey = cy - s * 0.09f;
        c.Draw(0, 0, size, size, [=](float x, float y) { return SdCircle(x, y, ex, ey, s * 0.06f); },
               [](float, float) { return WHITE; });
        c.Draw(0, 0, size, size, [=](float x, float y) { return SdCircle(x, y, ex, ey + s * 0.01f, s * 0.03f); },
               [](float, float) { return Rgba{0.1f, 0.1f, 0.15f, 1}; });
    }
    // The smile is a thin ring of which only the part more than 0.04 s below the centre is kept.
    c.Draw(0, 0, size, size,
           [=](float x, float y) {
               float d = std::abs(SdCircle(x, y, cx, cy - s * 0.02f, s * 0.12f)) - s * 0.015f;
               return std::max(d, -(y - cy - s * 0.04f));
           },
           [](float, float) { return Rgba{0.2f, 0.35f, 0.1f, 1}; });
}

}  // namespace zq::tools
