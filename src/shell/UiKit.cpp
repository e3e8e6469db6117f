/*
 * Builds common interface pieces in code: generated white sprites and ready-wired panels, labels,
 * buttons and text fields. The shapes are drawn in white with only alpha varying, so an image's
 * colour alone decides the tint. Each builder adds a child node to the given parent and returns
 * its main component. Panels and labels stretch over the parent, while buttons and fields leave
 * their rectangle for the caller to set, for instance with Place.
 */
#include "shell/UiKit.h"

#include <algorithm>
#include <cmath>

#include "runtime/gfx/Sprite.h"
#include "runtime/gfx/Texture.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Node.h"
#include "runtime/ui/RectMask.h"
#include "runtime/ui/TextInput.h"

namespace zq {
namespace {

// Alpha comes from the distance between a pixel's centre and the nearest point of the rectangle
// inset by radius; the added 0.5 gives the edge a ramp one pixel wide. For size 48 and radius 14,
// pixel (3, 4) is about 14.16 from (14, 14), so its alpha is 0.34, stored as 86. The radius must
// not exceed half the size, or the clamp bounds would cross.
std::shared_ptr<Texture> RoundedRectTexture(int size, float radius) {
    auto t = std::make_shared<Texture>(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            const float cx = std::clamp(px, radius, static_cast<float>(size) - radius);
            const float cy = std::clamp(py, radius, static_cast<float>(size) - radius);
            const float a = std::clamp(radius - std::hypot(px - cx, py - cy) + 0.5f, 0.0f, 1.0f);
            t->SetPixel(x, y, {255, 255, 255, static_cast<std::uint8_t>(a * 255.0f)});
        }
    }
    t->Apply();
    return t;
}

}  // namespace

// Takes 0xRRGGBB and ignores higher bits: 0x6b7080 gives about 0.42, 0.44 and 0.50.
Color UiKit::Hex(std::uint32_t rgb, float alpha) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}

std::shared_ptr<Sprite> UiKit::RoundedSprite() {
    // Built on first use and then shared by every caller, so a change to the sprite would show
    // everywhere it is used.
    static const std::shared_ptr<Sprite> SPRITE = Sprite::FromPixels(RoundedRectTexture(48, 14.0f), 0, 0, 48, 48, 16, 16, 16, 16);
    return SPRITE;
}

std::shared_ptr<Sprite> UiKit::CircleSprite() {
    // The radius is half the size, so the inset rectangle shrinks to the centre point and the
    // shape becomes a disc.
    static const std::shared_ptr<Sprite> SPRITE = Sprite::FromTexture(RoundedRectTexture(64, 32.0f));
    return SPRITE;
}

std::shared_ptr<Sprite> UiKit::SoftCircleSprite() {
    static const std::shared_ptr<Sprite> SPRITE = [] {
        constexpr int SIZE = 128;
        auto t = std::make_shared<Texture>(SIZE, SIZE);
        for (int y = 0; y < SIZE; ++y) {
            for (int x = 0; x < SIZE; ++x) {
                const float dx = (static_cast<float>(x) + 0.5f) / SIZE * 2 - 1, dy = (static_cast<float>(y) + 0.5f) / SIZE * 2 - 1;
                // Capped at 1 because the falloff below would rise again beyond it and light up
                // the corners. At d = 0.5 alpha is 0.75 squared, 0.5625, stored as 143.
                const float d = std::min(1.0f, std::hypot(dx, dy));
                const float a = (1 - d * d) * (1 - d * d);
                t->SetPixel(x, y, {255, 255, 255, static_cast<std::uint8_t>(a * 255.0f)});
            }
        }
        t->Apply();
        return Sprite::FromTexture(t);
    }();
    return SPRITE;
}

Image* UiKit::Panel(Node* parent, const std::string& name, Color color) {
    Node* n = parent->CreateChild(name);
    n->Rect().SetStretch();
    auto* img = n->AddComponent<Image>();
    img->sprite = RoundedSprite();
    img->type = Image::Type::Sliced;
    img->color = color;
    return img;
}

Label* UiKit::Text(Node* parent, const std::string& name, const std::string& text, float size,
                   Label::Alignment alignment, Color color) {
    Node* n = parent->CreateChild(name);
    n->Rect().SetStretch();
    auto* l = n->AddComponent<Label>();
    l->text = text;
    l->fontSize = size;
    l->alignment = alignment;
    l->color = color;
    // Keeps the text from taking pointer hits meant for the graphic behind it, such as a button's
    // image.
    l->raycastTarget = false;
    return l;
}

Button* UiKit::MakeButton(Node* parent, const std::string& name, const std::string& caption, Color color, float fontSize) {
    Node* n = parent->CreateChild(name);
    auto* img = n->AddComponent<Image>();
    img->sprite = RoundedSprite();
    img->type = Image::Type::Sliced;
    img->color = color;
    auto* button = n->AddComponent<Button>();
    button->targetGraphic = img;
    Label* l = Text(n, "Caption", caption, fontSize);
    l->bold = true;
    return button;
}

Label* UiKit::CaptionOf(Button* button) {
    // Relies on the child name given in MakeButton; the two must change together. A button without
    // such a child yields null.
    Node* caption = button->node().Find("Caption");
    return caption ? caption->GetComponent<Label>() : nullptr;
}

TextInput* UiKit::Field(Node* parent, const std::string& name, const std::string& placeholder, float fontSize) {
    Node* field = parent->CreateChild(name);
    auto* bg = field->AddComponent<Image>();
    bg->sprite = RoundedSprite();
    bg->type = Image::Type::Sliced;
    bg->color = Hex(0x0f111a, 0.85f);
    field->AddComponent<RectMask>();
    Label* ph = Text(field, "Placeholder", placeholder, fontSize, Label::Alignment::MIDDLE_LEFT, Hex(0x6b7080));
    // Same insets as the text label below, so typed text appears where the placeholder stood.
    ph->node().Rect().SetStretch(16, 0, 16, 0);
    ph->wrap = false;
    Label* tx = Text(field, "Text", "", fontSize, Label::Alignment::MIDDLE_LEFT);
    tx->node().Rect().SetStretch(16, 0, 16, 0);
    tx->wrap = false;
    // Typed markup is shown as plain characters rather than interpreted.
    tx->richText = false;
    auto* input = field->AddComponent<TextInput>();
    input->textComponent = tx;
    input->placeholder = ph;
    input->targetGraphic = bg;
    return input;
}

// Uses the anchor as the pivot too: with {1, 0.5} the middle of the node's right edge is
// positioned relative to the middle of the parent's right edge.
void UiKit::Place(Node* node, Vector2 anchor, Vector2 size, Vector2 position) { Place(node, anchor, size, position, anchor); }

void UiKit::Place(Node* node, Vector2 anchor, Vector2 size, Vector2 position, Vector2 pivot) {
    node->Rect().SetFixed(anchor, size, position, pivot);
}

}  // namespace zq
