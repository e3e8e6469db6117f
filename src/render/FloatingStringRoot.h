#pragma once
// Short texts that float up the middle of the screen: the score just gained ("+12", coloured by
// size) and a compliment for a kill nearby. Each grows and fades in and out over its life.
#include <string>
#include <vector>

#include "runtime/Color.h"
#include "runtime/FrameClock.h"
#include "session/IFloatingStringRoot.h"

namespace zq {

class Label;
class Localisation;
class Node;

class FloatingStringRoot final : public IFloatingStringRoot {
public:
    static constexpr float FONT_SIZE = 36.0f;
    // The largest scale a text reaches is about this; it is rasterised for it once.
    static constexpr float MAX_SCALE = 2.0f;

    struct Entry {
        Node* root = nullptr;
        Label* text = nullptr;
        bool up = true;
        float scaleValue = 0.5f;
        float scaleVelocity = 1.0f;
        float xParam = 0.5f;
        float yParam = 0.0f;
        float moveVelocity = 1.0f;
    };

    FloatingStringRoot(Node& root, const Localisation& i18n, const FrameClock& clock);
    ~FloatingStringRoot() override;

    void WeightChanged(float change) override;
    void WormKilled(bool isHeadshot) override;
    // Per frame while the game view is shown; `canvasScale` is pixels per UI unit.
    void Update(float canvasScale);

    // The colour of a score text for a gain of s.
    static Color ScoreColor(float s);
    const std::vector<Entry>& EntryList() const { return entryList_; }
    float Acc() const { return acc_; }

private:
    Entry& AddEntry(const std::string& text, Color color);

    Node* root_;
    const Localisation& i18n_;
    const FrameClock& clock_;
    std::vector<Entry> entryList_;
    float acc_ = 0.0f;
    float rasterScale_ = 1.0f;
};

}  // namespace zq
