#pragma once
// One worm's floating name under its head. The worm model owns it (through IWormLabel) and
// sets its opacity every frame; the game view places it. Destroying it removes its node.
#include <string>

#include "runtime/Color.h"
#include "session/IWormLabel.h"

namespace zq {

class Label;
class Node;

class WormLabel final : public IWormLabel {
public:
    // A label node named `name` under `layer`, cloned from `templateNode` when given.
    WormLabel(Node& layer, const std::string& name, const Node* templateNode = nullptr);
    ~WormLabel() override;
    WormLabel(const WormLabel&) = delete;
    WormLabel& operator=(const WormLabel&) = delete;

    void SetWormThis(bool value) { isWormThis_ = value; }
    bool IsWormThis() const { return isWormThis_; }
    void SetNickname(const std::string& nickname);
    // Colours the text; the opacity stays as it was.
    void SetTint(float r, float g, float b, float a);
    // Half the drawn opacity for the own label, 0.8 of it for others.
    void SetOpacity(float opacity) override;
    void SetLocalPosition(float x, float y);

    Label& Text() { return *text_; }
    Node& GetNode() { return *node_; }
    Color GetColor() const { return color_; }

private:
    void Recolor();

    Node* node_ = nullptr;
    Label* text_ = nullptr;
    Color color_{1, 1, 1, 1};
    bool isWormThis_ = false;
};

}  // namespace zq
