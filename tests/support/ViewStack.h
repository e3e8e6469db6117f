#pragma once
// Screens on the real view stack without the whole controller: the controller as screens see
// it, a stand-in screen, and the wiring the controller gives every view.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/ui/Node.h"
#include "shell/BaseView.h"
#include "shell/IGameApp.h"
#include "shell/ScenesManager.h"
#include "shell/Scheduler.h"
#include "shell/Tweener.h"

namespace zq::test {

// Texts are their keys in angle brackets; the player is inside the consent region and has not
// answered; cues, opened addresses and consent answers are recorded. Tests override the rest.
class TestGameApp : public IGameApp {
public:
    bool inEea = true;
    bool consentGiven = false;
    std::vector<Cue> cues;
    std::vector<std::string> opened;

    void StartGame() override {}
    std::string GetI18n(const std::string& key) const override { return "<" + key + ">"; }
    std::string GetLanguageCode() const override { return "en"; }
    std::string TimeSecsToIntervalText(std::int64_t secs) const override { return std::to_string(secs) + " s"; }
    bool IsInEEA() const override { return inEea; }
    bool IsConsentGiven() const override { return consentGiven; }
    void SetConsentGiven(bool consented, bool) override { consentGiven = consented; }
    std::int16_t GetGuestSkinId() override { return 0; }
    bool IsSharedWithFriends() const override { return false; }
    void SetSharedWithFriends(bool) override {}
    std::string GetRevisionCode() const override { return "104"; }
    void PlayFeedback(Cue cue) override { cues.push_back(cue); }
    void SetAudioState(AudioState) override {}
    void OpenUrl(const std::string& url) override {
        if (!url.empty()) opened.push_back(url);
    }
};

// A screen that only stands in the list (the main menu, the gateway-down screen).
class PlainView final : public BaseView {
public:
    explicit PlainView(std::string name, ViewType type = ViewType::INTERRUPTABLE) : BaseView(std::move(name), type) {}
    void Init() override {}
    void WillAppear() override { ++appeared; }
    void WillDisappear() override {}
    int appeared = 0;
};

// Gives `view` the stack, the scheduler, the tweener and a stretched node of its name under
// `parent`, as the controller does.
inline void AttachView(BaseView& view, ScenesManager& scenes, Scheduler& scheduler, Tweener& tweener, Node& parent) {
    view.scenesManager = &scenes;
    view.scheduler = &scheduler;
    view.tweener = &tweener;
    Node* node = parent.CreateChild(view.Name());
    node->Rect().SetStretch();
    view.SetViewNode(node);
}

}  // namespace zq::test
