#pragma once
// GalleryScene: builds one screen with every widget of the UI toolkit (panels, labels in Latin
// and Cyrillic with rich text and a link, buttons in their three states, sliders, drop-downs,
// text fields, toggles, a faded group, progress fills, a rotated image and a clipped list),
// all inside a safe-area fitter.
#include <memory>
#include <string>

#include "runtime/gfx/Sprite.h"
#include "runtime/ui/Canvas.h"

namespace zq {

class Tweener;
class Label;
class Node;

class GalleryScene {
public:
    GalleryScene(Canvas& canvas, Tweener& tweener, const class Screen& screen);

    // Puts the widgets into the states worth looking at in a still picture: a pressed button,
    // an open drop-down, a focused text field with a caret.
    void ShowcaseStates(class EventSystem& events);
    // The status line at the bottom (the last event seen).
    void SetStatus(const std::string& text);
    // The button the still picture shows held down.
    Node* PressedButton() const { return pressedButton_; }

private:
    Node* Panel(Node* parent, const std::string& name, int col, int row, const std::string& title);
    Label* AddLabel(Node* parent, const std::string& name, const std::string& text, float size);

    Canvas& canvas_;
    Tweener& tweener_;
    std::shared_ptr<Sprite> rounded_;
    std::shared_ptr<Sprite> circle_;
    Label* status_ = nullptr;
    Node* pressedButton_ = nullptr;
    Node* dropdown_ = nullptr;
    Node* focusField_ = nullptr;
};

}  // namespace zq
