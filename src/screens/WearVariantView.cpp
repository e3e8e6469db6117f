/*
 * Draws the ring and disc images pixel by pixel and switches a marker between them. The two
 * sprites are shared by the markers; what differs per marker is its Image colour, fill state and
 * click listener. A click only calls that listener, so the owner must call SetFill to show the
 * choice.
 */
#include "screens/WearVariantView.h"

#include <algorithm>
#include <cmath>

#include "runtime/gfx/Sprite.h"
#include "runtime/gfx/Texture.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Node.h"

namespace zq {

namespace {

// A white disc (ring = false) or ring, with a soft edge and a faint rim so that light colours
// still read on light backgrounds.
std::shared_ptr<Sprite> MarkerSprite(bool ring) {
    constexpr int SIZE = 64;
    auto t = std::make_shared<Texture>(SIZE, SIZE);
    const float c = SIZE / 2.0f, outer = c - 2.0f, inner = outer - 9.0f;
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            const float d = std::hypot(static_cast<float>(x) + 0.5f - c, static_cast<float>(y) + 0.5f - c);
            // The outer radius is 30 and the inner 21. The half-pixel offset spreads the edge over
            // one pixel: alpha is 1 at distance 29.5, 0.5 at 30 and 0 at 30.5.
            float a = std::clamp(outer - d + 0.5f, 0.0f, 1.0f);
            if (ring) a *= std::clamp(d - inner + 0.5f, 0.0f, 1.0f);
            // Darkest at distance 28.5, where shade is 65% of 255, or 165; it is back to white 1.5
            // pixels either side.
            const float rim = std::clamp(1.0f - std::abs(d - outer + 1.5f) / 1.5f, 0.0f, 1.0f);
            const auto shade = static_cast<std::uint8_t>(255.0f * (1.0f - 0.35f * rim));
            t->SetPixel(x, y, {shade, shade, shade, static_cast<std::uint8_t>(a * 255.0f)});
        }
    }
    t->Apply();
    return Sprite::FromTexture(t);
}

}  // namespace

std::shared_ptr<Sprite> WearVariantView::HoleSprite() {
    // Drawn once, on the first call, and kept for later callers.
    static const std::shared_ptr<Sprite> SPRITE = MarkerSprite(true);
    return SPRITE;
}

std::shared_ptr<Sprite> WearVariantView::FillSprite() {
    static const std::shared_ptr<Sprite> SPRITE = MarkerSprite(false);
    return SPRITE;
}

WearVariantView::WearVariantView(Node* parent, const std::string& name) : hole(HoleSprite()), fill(FillSprite()) {
    node_ = parent->CreateChild(name);
    image = node_->AddComponent<Image>();
    image->sprite = hole;
    auto* button = node_->AddComponent<Button>();
    button->targetGraphic = image;
    button->onClick.AddListener([this] { OnClick(); });
}

void WearVariantView::SetFill(bool on) {
    filled_ = on;
    image->sprite = on ? fill : hole;
}

void WearVariantView::SetTint(Color colour) { image->color = colour; }

Color WearVariantView::Tint() const { return image->color; }

void WearVariantView::OnClick() {
    if (actionListener) actionListener();
}

}  // namespace zq
