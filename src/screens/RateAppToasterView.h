#pragma once
// RateAppToasterView: asks the player to rate the game. "Rate now" opens the store listing and
// "don't ask" both stop the question for good; "later" only closes it.
#include <string>

#include "screens/BaseToasterView.h"

namespace zq {

class RateAppToasterView final : public BaseToasterView {
public:
    RateAppToasterView(Node& node, std::string storeUrl) : BaseToasterView(node), storeUrl_(std::move(storeUrl)) {}
    static Node* BuildTemplate(Node& parent);

    void Bind() override;
    void WillAppear() override;
    void WillDisappear() override {}

private:
    Label* rateText_ = nullptr;
    Button* buttonDont_ = nullptr;
    Button* buttonLater_ = nullptr;
    Button* buttonRateNow_ = nullptr;
    std::string storeUrl_;
};

}  // namespace zq
