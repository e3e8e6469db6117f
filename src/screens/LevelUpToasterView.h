/*
 * Bind has to run before Configure and Step have anything to write to: the pointers start null and
 * are looked up by name in the node tree that BuildTemplate lays out.
 */
#pragma once
// LevelUpToasterView: the level just reached, under a pulsing star.
#include <cstdint>

#include "screens/BaseToasterView.h"

namespace zq {

class LevelUpToasterView final : public BaseToasterView {
public:
    using BaseToasterView::BaseToasterView;
    static Node* BuildTemplate(Node& parent);

    void Bind() override;
    void Configure(std::int32_t level);
    void WillAppear() override;
    void WillDisappear() override {}
    void Step(float timeSec) override;

private:
    Node* starImage_ = nullptr;
    Label* labelValue_ = nullptr;
    Label* labelLevelUp_ = nullptr;
    Button* buttonContinue_ = nullptr;
};

}  // namespace zq
