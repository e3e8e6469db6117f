#pragma once
// ToasterContainerView: shows queued toasters one after another, but only while an
// INTERRUPTABLE view is in front. It is a STATIONARY overlay view of the view stack: it comes
// to the front when a toaster is waiting (the stack asks it, WantToShow) and goes back once the
// queue is empty, draining the whole queue in one visit. Intents added meanwhile join it.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "screens/BaseToasterView.h"
#include "shell/BaseOverlayView.h"
#include "shell/Scheduler.h"

namespace zq {

class CanvasGroup;
class IGameApp;

class ToasterContainerView final : public BaseOverlayView {
public:
    static constexpr const char* TWEEN_SUBJECT = "62faa661f6e7c4ded1f046a74d12a9e5";

    // A queued request for one toaster.
    class ToasterIntent {
    public:
        explicit ToasterIntent(ToasterContainerView& owner) : container(&owner) {}
        virtual ~ToasterIntent() = default;
        // Clones the container's template for this kind under `parent`.
        virtual std::unique_ptr<BaseToasterView> Embody(Node* parent) = 0;
        // "coins", "levelUp", "consent", "rateApp": for logs and the event log.
        virtual const char* Kind() const = 0;
        ToasterContainerView* container;
    };
    class CoinsToasterIntent final : public ToasterIntent {
    public:
        CoinsToasterIntent(ToasterContainerView& owner, std::int32_t coins) : ToasterIntent(owner), amount(coins) {}
        std::unique_ptr<BaseToasterView> Embody(Node* parent) override;
        const char* Kind() const override { return "coins"; }
        std::int32_t amount;
    };
    class LevelUpToasterIntent final : public ToasterIntent {
    public:
        LevelUpToasterIntent(ToasterContainerView& owner, std::int32_t value) : ToasterIntent(owner), level(value) {}
        std::unique_ptr<BaseToasterView> Embody(Node* parent) override;
        const char* Kind() const override { return "levelUp"; }
        std::int32_t level;
    };
    class ConsentAcceptanceToasterIntent final : public ToasterIntent {
    public:
        using ToasterIntent::ToasterIntent;
        std::unique_ptr<BaseToasterView> Embody(Node* parent) override;
        const char* Kind() const override { return "consent"; }
    };
    class RateAppToasterIntent final : public ToasterIntent {
    public:
        using ToasterIntent::ToasterIntent;
        std::unique_ptr<BaseToasterView> Embody(Node* parent) override;
        const char* Kind() const override { return "rateApp"; }
    };

    struct Links {
        std::string privacyPolicyUrl;  // empty: the link opens nothing
        std::string storeUrl;          // empty: "rate now" opens nothing
    };

    ToasterContainerView(IGameApp& gameApp, Links links);
    ~ToasterContainerView() override;

    void Init() override;
    void WillAppear() override;
    void WillDisappear() override;

    void AddFirstToaster(std::unique_ptr<ToasterIntent> intent);
    void AddLastToaster(std::unique_ptr<ToasterIntent> intent);
    bool WantToShow() const { return currentToaster_ != nullptr || !toasterQueue_.empty(); }

    std::unique_ptr<ToasterIntent> NewCoinsToasterIntent(std::int32_t amount);
    std::unique_ptr<ToasterIntent> NewLevelUpToasterIntent(std::int32_t level);
    std::unique_ptr<ToasterIntent> NewConsentAcceptanceToasterIntent();
    std::unique_ptr<ToasterIntent> NewRateAppToasterIntent();

    // Told when a toaster comes on screen (kind) and when it has been dismissed.
    std::function<void(const std::string& kind)> onToasterShown;
    std::function<void(const std::string& kind)> onToasterDismissed;

    BaseToasterView* CurrentToaster() const { return currentToaster_; }
    const std::string& CurrentKind() const { return currentKind_; }
    std::size_t QueuedCount() const { return toasterQueue_.size(); }
    // Toasters alive (on screen or fading out).
    std::size_t LiveCount() const { return live_.size(); }

private:
    void Next();
    void Finish(BaseToasterView* toaster, const std::string& subject, const std::string& kind);
    void Step();
    // Hands a freshly embodied toaster the container's services and binds it.
    std::unique_ptr<BaseToasterView> Adopt(std::unique_ptr<BaseToasterView> toaster);
    void Destroy(BaseToasterView* toaster);

    IGameApp& gameApp_;
    Links links_;
    CanvasGroup* canvasGroup_ = nullptr;
    Node* wrapper_ = nullptr;
    Node* coinsToasterTemplate_ = nullptr;
    Node* levelUpToasterTemplate_ = nullptr;
    Node* consentAcceptanceToasterView_ = nullptr;
    Node* rateAppToasterView_ = nullptr;
    std::deque<std::unique_ptr<ToasterIntent>> toasterQueue_;
    BaseToasterView* currentToaster_ = nullptr;
    std::string currentKind_;
    std::vector<std::unique_ptr<BaseToasterView>> live_;
    std::int64_t nextNumber_ = 1;
    TaskHandle stepper_;
    bool inNext_ = false;
};

}  // namespace zq
