#pragma once
// Procedural pictures of the practice catalogue. Every function paints into a box whose
// top-left corner is (ox, oy); a worm faces +x in these pictures and its left side is up.

#include "Canvas.h"

namespace zq::tools {

enum class SkinPattern { SOLID, STRIPES, SPOTS, RINGS, SPLIT, STAR };

struct SkinStyle {
    SkinPattern pattern = SkinPattern::SOLID;
    Rgba primary;
    Rgba secondary;
    float phase = 0;  // shifts the pattern so that a sequence of regions animates along the body
};

class Artwork {
public:
    static void SkinBase(Canvas& c, int ox, int oy, int size, const SkinStyle& style);
    static void Glow(Canvas& c, int ox, int oy, int size, const Rgba& color, float strength);
    static void Eyes(Canvas& c, int ox, int oy, int w, int h, int kind, const Rgba& iris);
    static void Mouth(Canvas& c, int ox, int oy, int w, int h, int kind, const Rgba& color);
    static void Hat(Canvas& c, int ox, int oy, int size, int kind, const Rgba& color);
    static void Glasses(Canvas& c, int ox, int oy, int w, int h, int kind, const Rgba& color);
    static void Food(Canvas& c, int ox, int oy, int size, const Rgba& color);
    static void PowerUp(Canvas& c, int ox, int oy, int size, int abilityType);
    static void AbilityIcon(Canvas& c, int ox, int oy, int size, int abilityType);
    static void Unknown(Canvas& c, int ox, int oy, int size);
    static Rgba AbilityColor(int abilityType);

    // Built-in ability effects.
    static void MagnetAura(Canvas& c, int ox, int oy, int w, int h);
    static void VelocityAura(Canvas& c, int ox, int oy, int w, int h);
    static void FlexBand(Canvas& c, int ox, int oy, int w, int h, bool upper);
    static void GuestAvatar(Canvas& c, int size);

private:
    static void Symbol(Canvas& c, float cx, float cy, float s, int abilityType, const Rgba& color);
    static void Digit(Canvas& c, float x, float y, float w, float h, float t, int digit, const Rgba& color);
};

}  // namespace zq::tools
