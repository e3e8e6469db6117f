#pragma once
// SkinGroupView: one group tab of the skins screen. Pressing it is shown by darkening its
// image over 0.2 s.
#include <functional>
#include <string>

#include "runtime/Color.h"

namespace zq {

class Button;
class Image;
class Label;
class Node;
class Tweener;

class SkinGroupView {
public:
    static constexpr Color NormalColor{1, 1, 1, 1};
    static constexpr Color PressedColor{0.5f, 0.5f, 0.5f, 1};

    // Builds the tab's button and label under `parent`.
    SkinGroupView(Node* parent, const std::string& name, Tweener& tweener);
    SkinGroupView(const SkinGroupView&) = delete;
    SkinGroupView& operator=(const SkinGroupView&) = delete;

    void SetPressed(bool pressed);
    void SetGroupIndex(int index) { groupIndex = index; }
    int GetGroupIndex() const { return groupIndex; }
    void SetLabel(const std::string& text);
    void SetActionListener(std::function<void()> listener) { actionListener = std::move(listener); }
    void OnClick();

    Node& ViewNode() const { return *node_; }
    Image* ButtonImage() const { return image_; }
    Label* DescText() const { return descText; }

private:
    Tweener& tweener;
    Node* node_ = nullptr;
    Image* image_ = nullptr;
    Label* descText = nullptr;
    std::function<void()> actionListener;
    int groupIndex = 0;
};

}  // namespace zq
