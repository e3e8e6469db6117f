/*
 * Keeps one text node in step with a worm's name, colour, opacity and place. Tint and opacity
 * share color_, each changing only its own channels before Recolor copies the whole colour to the
 * text.
 */
#include "render/WormLabel.h"

#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"

namespace zq {

WormLabel::WormLabel(Node& layer, const std::string& name, const Node* templateNode) {
    if (templateNode) {
        node_ = Node::Instantiate(*templateNode, &layer, name);
        node_->SetActive(true);
    } else {
        node_ = layer.CreateChild(name);
        node_->Rect().SetFixed({0.5f, 0.5f}, {240, 24});
    }
    // A cloned template may already carry a Label; a second one is not added.
    text_ = node_->GetComponent<Label>();
    if (!text_) text_ = node_->AddComponent<Label>();
    text_->raycastTarget = false;
    text_->richText = false;
    text_->wrap = false;
    Recolor();
}

WormLabel::~WormLabel() { Node::Destroy(node_); }

void WormLabel::SetNickname(const std::string& nickname) { text_->text = nickname; }

void WormLabel::SetTint(float r, float g, float b, float) {
    color_.r = r;
    color_.g = g;
    color_.b = b;
    Recolor();
}

void WormLabel::SetOpacity(float opacity) {
    // The factor is read here, so a changed SetWormThis shows only after the next SetOpacity.
    color_.a = opacity * (isWormThis_ ? 0.5f : 0.8f);
    Recolor();
}

void WormLabel::SetLocalPosition(float x, float y) { node_->SetLocalPosition({x, y, 0.0f}); }

void WormLabel::Recolor() { text_->color = color_; }

}  // namespace zq
