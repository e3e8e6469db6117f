/*
 * Turns score gains and kills into short-lived labels under one root. WeightChanged and WormKilled
 * add entries with their own speeds; Update moves, scales and fades them per frame and removes
 * those whose yParam has passed 1. An entry and its node go together: the node is destroyed when
 * the entry leaves the list or the whole object goes away.
 */
#include "render/FloatingStringRoot.h"

#include <algorithm>
#include <cmath>

#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "shell/Localisation.h"
#include "shell/MathUtils.h"

namespace zq {

namespace {
constexpr Color WHITE{1, 1, 1, 1};
constexpr Color GOLD{0.96f, 0.82f, 0.0f, 1};
constexpr Color RED{0.93f, 0.34f, 0.25f, 1};
constexpr Color MAGENTA{0.98f, 0.0f, 0.98f, 1};

Color Blend(Color a, Color b, float u) { return {(1 - u) * a.r + u * b.r, (1 - u) * a.g + u * b.g, (1 - u) * a.b + u * b.b, 1}; }
}  // namespace

FloatingStringRoot::FloatingStringRoot(Node& root, const Localisation& i18n, const FrameClock& clock)
    : root_(&root), i18n_(i18n), clock_(clock) {}

FloatingStringRoot::~FloatingStringRoot() {
    for (auto& e : entryList_) Node::Destroy(e.root);
}

Color FloatingStringRoot::ScoreColor(float s) {
    if (s < 1) return WHITE;
    // Neighbouring ramps meet in the same colour, so nothing jumps at 30 or 300. A gain of 165
    // gives (165 - 30) / 270 = 0.5, halfway from gold to red.
    if (s < 30) return Blend(WHITE, GOLD, (s - 1) / 29);
    if (s < 300) return Blend(GOLD, RED, (s - 30) / 270);
    if (s < 700) return Blend(RED, MAGENTA, (s - 300) / 400);
    return MAGENTA;
}

FloatingStringRoot::Entry& FloatingStringRoot::AddEntry(const std::string& text, Color color) {
    Node* n = root_->CreateChild("floating_" + text);
    n->Rect().SetFixed({0.5f, 0.5f}, {400, 60});
    auto* label = n->AddComponent<Label>();
    label->text = text;
    label->color = color;
    label->fontSize = FONT_SIZE;
    label->bold = true;
    label->wrap = false;
    label->richText = false;
    label->raycastTarget = false;
    label->rasterScale = rasterScale_ * MAX_SCALE;
    Entry e;
    e.root = n;
    e.text = label;
    e.yParam = 0.0f;
    entryList_.push_back(e);
    // The reference points into the vector and holds only until the next add or erase, so callers
    // fill the entry in at once.
    return entryList_.back();
}

void FloatingStringRoot::WeightChanged(float change) {
    // Fractions carry over: of three gains of 0.4 the first two show nothing, the third shows "+1"
    // and leaves 0.2.
    acc_ += change;
    if (acc_ < 1.0f) return;
    const float n = std::floor(acc_);
    acc_ -= n;
    Entry& e = AddEntry("+" + std::to_string(static_cast<long long>(n)), ScoreColor(n));
    e.up = true;
    e.scaleValue = 0.5f;
    // Bigger gains grow faster, up to the cap of 1.5 reached at 600.
    e.scaleVelocity = std::min(1.5f, n / 600.0f + 0.5f);
    e.xParam = MathUtils::Random(1.0f);
    e.moveVelocity = 1.0f + 0.5f * MathUtils::Random(1.0f);
}

void FloatingStringRoot::WormKilled(bool isHeadshot) {
    Entry& e = AddEntry(i18n_.GetI18n(isHeadshot ? "index.game.floating.headshot" : "index.game.floating.wellDone"),
                        isHeadshot ? RED : GOLD);
    e.up = true;
    e.scaleValue = 0.5f;
    e.scaleVelocity = isHeadshot ? 1.3f : 1.1f;
    e.xParam = 0.5f;
    // yParam climbs by 0.5 * 0.7 = 0.35 a second, so the text lives about 2.9 s.
    e.moveVelocity = 0.7f;
}

void FloatingStringRoot::Update(float canvasScale) {
    rasterScale_ = canvasScale > 0 ? canvasScale : 1.0f;
    const float dt = clock_.DeltaTimeSec();
    const Vector2 size = root_->Rect().Size();
    for (std::size_t i = 0; i < entryList_.size();) {
        Entry& e = entryList_[i];
        e.scaleValue += dt * 0.5f * e.scaleVelocity;
        e.yParam += dt * 0.5f * e.moveVelocity;
        if (e.yParam > 1.0f) {
            Node::Destroy(e.root);
            entryList_.erase(entryList_.begin() + static_cast<std::ptrdiff_t>(i));
            // i stays as it is: the erase has moved the next entry into this slot.
            continue;
        }
        // Peaks at 0.75 halfway through. Near yParam 1 rounding can take the sine just below 0,
        // and the max keeps that out of the square root.
        e.text->color.a = 0.75f * std::sqrt(std::max(0.0f, std::sin(3.14159265f * e.yParam)));
        // The size grows through the node's scale: the text is rasterised once, at its largest.
        e.root->localScale = {e.scaleValue, e.scaleValue, 1.0f};
        e.text->rasterScale = rasterScale_ * MAX_SCALE;
        // xParam 0, 0.5 and 1 mean a quarter of the width to the left, the middle and a quarter to
        // the right. A text with up set climbs from the middle at yParam 0 to half the height
        // above it at 1.
        const float x = (0.5f * e.xParam - 0.25f) * size.x;
        const float y = (e.up ? 0.5f - 0.5f * (1.0f - e.yParam) : 0.5f - 0.5f * (2.0f - e.yParam)) * size.y;
        e.root->Rect().anchoredPosition = {x, y};
        ++i;
    }
}

}  // namespace zq
