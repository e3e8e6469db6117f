#pragma once
// ConsentAcceptanceToasterView: asks a player in the consent region to accept that outside
// services (advertising) may use their data. The accept button appears 2 s after the toaster;
// the privacy-policy link opens the page in the browser and leaves the toaster up. A toaster
// that is no longer needed (outside the region, or consent already given) dismisses itself.
#include <string>

#include "screens/BaseToasterView.h"
#include "shell/Scheduler.h"

namespace zq {

class ConsentAcceptanceToasterView final : public BaseToasterView {
public:
    static constexpr const char* BUTTON_ACCEPT_SUBJECT = "CONSENT_ACCEPTANCE_BUTTON_ACCEPT";
    static constexpr float BUTTON_DELAY_SEC = 2.0f;
    static constexpr float BUTTON_FADE_SEC = 0.3f;

    ConsentAcceptanceToasterView(Node& node, std::string privacyPolicyUrl)
        : BaseToasterView(node), privacyPolicyUrl_(std::move(privacyPolicyUrl)) {}
    ~ConsentAcceptanceToasterView() override;
    static Node* BuildTemplate(Node& parent);

    void Bind() override;
    void WillAppear() override;
    void WillDisappear() override {}

private:
    Label* textConsent_ = nullptr;
    Button* labelPrivacyPolicy_ = nullptr;
    Button* buttonAccept_ = nullptr;
    std::string privacyPolicyUrl_;
    TaskHandle showButton_;
};

}  // namespace zq
