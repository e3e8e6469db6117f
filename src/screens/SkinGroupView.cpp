/*
 * Builds one clickable tab from a node, a sliced image, a button and a caption, and passes clicks
 * to a single replaceable listener. The background sprite is drawn once in code and shared by
 * every tab, so the pressed look is a tint on the tab's own image, not a second texture. The group
 * index has to be set before SetPressed is first used, because it becomes part of the fade's name.
 */
#include "screens/SkinGroupView.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "runtime/gfx/Sprite.h"
#include "runtime/gfx/Texture.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "shell/Tweener.h"
#include "shell/UiKit.h"

namespace zq {

namespace {

// A rounded tab with a soft top-to-bottom gradient; the image tint darkens it when pressed.
std::shared_ptr<Sprite> TabSprite() {
    static const std::shared_ptr<Sprite> SPRITE = [] {
        constexpr int SIZE = 48;
        constexpr float RADIUS = 14.0f;
        const Color top = UiKit::Hex(0x5a6bb0), bottom = UiKit::Hex(0x3a4476);
        auto t = std::make_shared<Texture>(SIZE, SIZE);
        for (int y = 0; y < SIZE; ++y) {
            const float v = static_cast<float>(y) / (SIZE - 1);
            const Color c{top.r + (bottom.r - top.r) * v, top.g + (bottom.g - top.g) * v, top.b + (bottom.b - top.b) * v, 1};
            for (int x = 0; x < SIZE; ++x) {
                const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                const float cx = std::clamp(px, RADIUS, SIZE - RADIUS), cy = std::clamp(py, RADIUS, SIZE - RADIUS);
                // Alpha is the distance inside the rounded edge, softened over one pixel. At (0,
                // 0) the nearest corner centre is about 19.1 away, so 14 - 19.1 + 0.5 clamps to 0;
                // at (24, 0) the distance is 13.5 and alpha is 1.
                const float a = std::clamp(RADIUS - std::hypot(px - cx, py - cy) + 0.5f, 0.0f, 1.0f);
                t->SetPixel(x, y,
                            {static_cast<std::uint8_t>(c.r * 255), static_cast<std::uint8_t>(c.g * 255),
                             static_cast<std::uint8_t>(c.b * 255), static_cast<std::uint8_t>(a * 255)});
            }
        }
        t->Apply();
        return Sprite::FromPixels(t, 0, 0, SIZE, SIZE, 16, 16, 16, 16);
    }();
    return SPRITE;
}

}  // namespace

SkinGroupView::SkinGroupView(Node* parent, const std::string& name, Tweener& tw) : tweener(tw) {
    node_ = parent->CreateChild(name);
    image_ = node_->AddComponent<Image>();
    image_->sprite = TabSprite();
    image_->type = Image::Type::Sliced;
    image_->color = NormalColor;
    auto* button = node_->AddComponent<Button>();
    button->targetGraphic = image_;
    button->onClick.AddListener([this] { OnClick(); });
    descText = UiKit::Text(node_, "Caption", "", 24);
    descText->bold = true;
    descText->wrap = false;
}

void SkinGroupView::SetPressed(bool pressed) {
    // The index keeps the names of tabs fading at the same time apart; it is 0 until SetGroupIndex
    // is called.
    tweener.Color("skin_group_button_" + std::to_string(groupIndex), image_, pressed ? PressedColor : NormalColor, 0.2f);
}

void SkinGroupView::SetLabel(const std::string& text) { descText->text = text; }

void SkinGroupView::OnClick() {
    if (actionListener) actionListener();
}

}  // namespace zq
