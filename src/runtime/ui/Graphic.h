#pragma once
// Graphic: the base of everything visible (Image, Label). Holds the colour the owner sets, a
// state tint that a Button or other widget multiplies in (so tweening `color` and pressing the
// button never fight), and whether the graphic catches the pointer.
#include "runtime/Color.h"
#include "runtime/ui/Component.h"

namespace zq {

class Graphic : public Component {
public:
    Color color = Color::White();
    Color stateTint = Color::White();
    bool raycastTarget = true;

    // The colour drawn under a group alpha.
    Color DrawColor(float groupAlpha) const {
        Color c = color * stateTint;
        c.a *= groupAlpha;
        return c;
    }
    bool Raycast(Vector2 local) const override;
};

}  // namespace zq
