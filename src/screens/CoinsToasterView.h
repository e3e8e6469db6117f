#pragma once
// CoinsToasterView: "+ 1 250" coins just earned, with a pulsing coin and a continue button.
#include <cstdint>

#include "screens/BaseToasterView.h"

namespace zq {

class Image;

class CoinsToasterView final : public BaseToasterView {
public:
    using BaseToasterView::BaseToasterView;
    static Node* BuildTemplate(Node& parent);

    void Bind() override;
    void Configure(std::int32_t coins);
    void WillAppear() override;
    void WillDisappear() override {}
    void Step(float timeSec) override;

private:
    Node* coinImage_ = nullptr;
    Label* labelValue_ = nullptr;
    Button* buttonContinue_ = nullptr;
};

}  // namespace zq
