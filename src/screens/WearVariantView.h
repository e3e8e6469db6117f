#pragma once
// WearVariantView: one round marker of the wear screen's variant row, tinted with its item's
// colour: a ring while unselected, a filled disc when selected.
#include <functional>
#include <memory>
#include <string>

#include "runtime/Color.h"

namespace zq {

class Image;
class Node;
struct Sprite;

class WearVariantView {
public:
    WearVariantView(Node* parent, const std::string& name);
    WearVariantView(const WearVariantView&) = delete;
    WearVariantView& operator=(const WearVariantView&) = delete;

    void SetFill(bool fill);
    void SetTint(Color colour);
    void SetClickListener(std::function<void()> listener) { actionListener = std::move(listener); }
    void OnClick();

    Node& ViewNode() const { return *node_; }
    bool IsFilled() const { return filled_; }
    Color Tint() const;

    static std::shared_ptr<Sprite> HoleSprite();
    static std::shared_ptr<Sprite> FillSprite();

private:
    Node* node_ = nullptr;
    std::shared_ptr<Sprite> hole;
    std::shared_ptr<Sprite> fill;
    Image* image = nullptr;
    std::function<void()> actionListener;
    bool filled_ = false;
};

}  // namespace zq
