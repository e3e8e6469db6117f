/*
 * Shows queued toasters one at a time. An intent waits in the queue with its data; Next takes the
 * front one, has it clone a hidden template, and animates the clone in. When the toaster finishes,
 * Finish starts its fade-out, frees the current slot and calls Next again, which asks the scenes
 * manager to go back once the queue is empty. live_ owns each toaster until a posted task removes
 * it, so one that is leaving can overlap the next. Init has to build the templates before an
 * intent is embodied.
 */
#include "screens/ToasterContainerView.h"

#include <algorithm>

#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Node.h"
#include "screens/CoinsToasterView.h"
#include "screens/ConsentAcceptanceToasterView.h"
#include "screens/LevelUpToasterView.h"
#include "screens/RateAppToasterView.h"
#include "shell/IGameApp.h"
#include "shell/Logger.h"
#include "shell/ScenesManager.h"
#include "shell/Tweener.h"

namespace zq {

namespace {

const Logger& LOG = Logger::GetLogger("ToasterContainerView");

constexpr float SHOW_SEC = 0.6f;
constexpr float HIDE_SEC = 0.1f;
constexpr float CONTAINER_SEC = 0.2f;

// The clone is named after its view, e.g. "ToasterContainerView/Wrapper/CoinsToasterView".
template <class View, class... Args>
std::unique_ptr<BaseToasterView> Clone(Node* templateNode, Node* parent, const char* name, Args&&... args) {
    Node* node = Node::Instantiate(*templateNode, parent, name);
    // Switches the clone on explicitly, so it does not depend on the active flag of its template.
    node->SetActive(true);
    return std::make_unique<View>(*node, std::forward<Args>(args)...);
}

}  // namespace

ToasterContainerView::ToasterContainerView(IGameApp& app, Links links)
    : BaseOverlayView("ToasterContainerView", ViewType::STATIONARY), gameApp_(app), links_(std::move(links)) {}

ToasterContainerView::~ToasterContainerView() {
    // The stepper's task captures this container, so it must not run once the container is gone.
    if (scheduler) scheduler->Stop(stepper_);
}

std::unique_ptr<BaseToasterView> ToasterContainerView::CoinsToasterIntent::Embody(Node* parent) {
    // Adopt comes before Configure, so the toaster has its services and is bound when the amount
    // arrives. The cast below relies on Clone having just made this very type.
    auto view = container->Adopt(Clone<CoinsToasterView>(container->coinsToasterTemplate_, parent, "CoinsToasterView"));
    static_cast<CoinsToasterView&>(*view).Configure(amount);
    return view;
}

std::unique_ptr<BaseToasterView> ToasterContainerView::LevelUpToasterIntent::Embody(Node* parent) {
    auto view = container->Adopt(Clone<LevelUpToasterView>(container->levelUpToasterTemplate_, parent, "LevelUpToasterView"));
    static_cast<LevelUpToasterView&>(*view).Configure(level);
    return view;
}

std::unique_ptr<BaseToasterView> ToasterContainerView::ConsentAcceptanceToasterIntent::Embody(Node* parent) {
    return container->Adopt(Clone<ConsentAcceptanceToasterView>(
        container->consentAcceptanceToasterView_, parent, "ConsentAcceptanceToasterView", container->links_.privacyPolicyUrl));
}

std::unique_ptr<BaseToasterView> ToasterContainerView::RateAppToasterIntent::Embody(Node* parent) {
    return container->Adopt(
        Clone<RateAppToasterView>(container->rateAppToasterView_, parent, "RateAppToasterView", container->links_.storeUrl));
}

// The services are handed over before Bind so that they are in place when it runs. They are read
// from the container when the toaster is embodied, not when its intent was created.
std::unique_ptr<BaseToasterView> ToasterContainerView::Adopt(std::unique_ptr<BaseToasterView> toaster) {
    toaster->gameApp = &gameApp_;
    toaster->scheduler = scheduler;
    toaster->tweener = tweener;
    toaster->Bind();
    return toaster;
}

// An intent refers back to this container for templates, links and services, so it must not be
// embodied after the container is gone.
std::unique_ptr<ToasterContainerView::ToasterIntent> ToasterContainerView::NewCoinsToasterIntent(std::int32_t amount) {
    return std::make_unique<CoinsToasterIntent>(*this, amount);
}
std::unique_ptr<ToasterContainerView::ToasterIntent> ToasterContainerView::NewLevelUpToasterIntent(std::int32_t level) {
    return std::make_unique<LevelUpToasterIntent>(*this, level);
}
std::unique_ptr<ToasterContainerView::ToasterIntent> ToasterContainerView::NewConsentAcceptanceToasterIntent() {
    return std::make_unique<ConsentAcceptanceToasterIntent>(*this);
}
std::unique_ptr<ToasterContainerView::ToasterIntent> ToasterContainerView::NewRateAppToasterIntent() {
    return std::make_unique<RateAppToasterIntent>(*this);
}

void ToasterContainerView::Init() {
    Node* root = ViewNode();
    if (!root) return;
    canvasGroup_ = root->GetComponent<CanvasGroup>();
    if (!canvasGroup_) canvasGroup_ = root->AddComponent<CanvasGroup>();
    wrapper_ = root->CreateChild("Wrapper");
    wrapper_->Rect().SetStretch();
    // The templates live hidden beside the wrapper_; toasters are clones of them.
    Node* templates = root->CreateChild("Templates");
    templates->Rect().SetStretch();
    templates->SetActive(false);
    coinsToasterTemplate_ = CoinsToasterView::BuildTemplate(*templates);
    levelUpToasterTemplate_ = LevelUpToasterView::BuildTemplate(*templates);
    consentAcceptanceToasterView_ = ConsentAcceptanceToasterView::BuildTemplate(*templates);
    rateAppToasterView_ = RateAppToasterView::BuildTemplate(*templates);
}

void ToasterContainerView::WillAppear() {
    BaseOverlayView::WillAppear();
    gameApp_.SetAudioState(IGameApp::AudioState::MainMenu);
    // The container's own fade starts before the first toaster: when that one dismisses itself
    // and the queue is empty, Next goes back at once, and the fade-out must win.
    if (Node* root = ViewNode()) {
        // Brings the scale back from the 1.1 that WillDisappear leaves behind.
        tweener->LocalScale(TWEEN_SUBJECT, root, {1, 1, 1}, CONTAINER_SEC);
        tweener->FadeIn(TWEEN_SUBJECT, canvasGroup_, CONTAINER_SEC);
        root->SetActive(true);
        // On a return during the fade-out the old stepper is still running. A second one would
        // step the toaster twice, and stepper_ would remember only the newer.
        if (!scheduler->IsRunning(stepper_)) stepper_ = scheduler->Post([this] { Step(); }, 0.0f, 0.0f);
    }
    Next();
}

void ToasterContainerView::WillDisappear() {
    BaseOverlayView::WillDisappear();
    Node* root = ViewNode();
    if (!root) return;
    tweener->LocalScale(TWEEN_SUBJECT, root, {1.1f, 1.1f, 1.1f}, CONTAINER_SEC);
    // The node is hidden and the stepper stopped only when the fade ends, so a toaster on show
    // keeps moving until then.
    tweener->FadeOut(TWEEN_SUBJECT, canvasGroup_, CONTAINER_SEC, nullptr, [this, root] {
        root->SetActive(false);
        scheduler->Stop(stepper_);
    });
}

void ToasterContainerView::AddFirstToaster(std::unique_ptr<ToasterIntent> intent) {
    if (!intent) return;
    // Goes ahead of the waiting intents but does not interrupt the toaster on show: with C showing
    // and A, B waiting, adding D gives D, A, B, and D follows C.
    toasterQueue_.push_front(std::move(intent));
    scheduler->Post([this] { scenesManager->TryShowToaster(); });
}

void ToasterContainerView::AddLastToaster(std::unique_ptr<ToasterIntent> intent) {
    if (!intent) return;
    toasterQueue_.push_back(std::move(intent));
    // The request is posted and not made inside this call, so the caller can finish first, for
    // example by adding further intents.
    scheduler->Post([this] { scenesManager->TryShowToaster(); });
}

void ToasterContainerView::Next() {
    // A toaster that dismisses itself in WillAppear finishes inside this call; its finish step
    // runs Next again, which must not recurse into a second embodiment mid-way.
    if (inNext_) return;
    // One toaster at a time: the one on show calls Next itself through Finish.
    if (currentToaster_) return;
    if (toasterQueue_.empty()) {
        scenesManager->Back();
        return;
    }
    inNext_ = true;
    // Taken off the queue before Embody, so an intent pushed to the front in the meantime is not
    // the one that gets popped.
    std::unique_ptr<ToasterIntent> intent = std::move(toasterQueue_.front());
    toasterQueue_.pop_front();
    const std::string kind = intent->Kind();
    std::unique_ptr<BaseToasterView> toaster = intent->Embody(wrapper_);
    // A fresh number gives each toaster its own tween name, so "toaster_4" can fade out while
    // "toaster_5" fades in.
    const std::string subject = "toaster_" + std::to_string(nextNumber_++);
    BaseToasterView* view = toaster.get();
    // Ownership passes to live_; `view` stays usable until the task posted by Destroy erases the
    // entry.
    live_.push_back(std::move(toaster));
    // Set before WillAppear, because a toaster that dismisses itself there reaches Finish at once,
    // and Finish compares against this pointer to free the slot.
    currentToaster_ = view;
    currentKind_ = kind;
    if (Node* node = view->ViewNode()) {
        // The starting pose: invisible and three times its size, from where it shrinks into place
        // over SHOW_SEC.
        view->Group()->alpha = 0.0f;
        node->localScale = {3, 3, 3};
        tweener->LocalScale(subject, node, {1, 1, 1}, SHOW_SEC);
        tweener->FadeIn(subject, view->Group(), SHOW_SEC);
    }
    view->SetOnFinish([this, view, subject, kind] { Finish(view, subject, kind); });
    // Announced before WillAppear, so listeners hear "shown" before "dismissed" even for a toaster
    // that dismisses itself at once.
    if (onToasterShown) onToasterShown(kind);
    view->WillAppear();
    // The Next call made by Finish during WillAppear returned early because of this flag, so it
    // has to drop before the call below can take another intent.
    inNext_ = false;
    // The toaster dismissed itself while appearing: take the next intent now.
    if (!currentToaster_) Next();
}

void ToasterContainerView::Finish(BaseToasterView* toaster, const std::string& subject, const std::string& kind) {
    if (Node* node = toaster->ViewNode()) {
        tweener->LocalScale(subject, node, {3, 3, 3}, HIDE_SEC);
        // WillDisappear and the removal wait for the end of the fade, as the toaster's node and
        // group are still being animated. The subject is captured by value because the parameter
        // is only a reference.
        tweener->FadeOut(subject, toaster->Group(), HIDE_SEC, nullptr, [this, toaster, subject] {
            LOG.Debug("D: " + subject);
            toaster->WillDisappear();
            Destroy(toaster);
        });
    } else {
        // Without a node there is nothing to fade. The removal is still posted, since Finish is
        // running inside the toaster's own callback.
        Destroy(toaster);
    }
    // Sent when the dismissal starts; the toaster may still be fading for HIDE_SEC.
    if (onToasterDismissed) onToasterDismissed(kind);
    // Only the toaster on show may free the slot. If one that is already leaving finishes again,
    // its successor stays current.
    if (currentToaster_ == toaster) {
        currentToaster_ = nullptr;
        currentKind_.clear();
    }
    // Does not wait for the fade, so the next toaster begins to appear while this one goes.
    Next();
}

void ToasterContainerView::Destroy(BaseToasterView* toaster) {
    // Later in this frame: the fade that called us belongs to the toaster's node.
    scheduler->Post(
        [this, toaster] {
            // Matches by address and erases nothing if the toaster has already been removed.
            live_.erase(std::remove_if(live_.begin(), live_.end(), [toaster](const auto& t) { return t.get() == toaster; }),
                        live_.end());
        },
        0.0f);
}

void ToasterContainerView::Step() {
    const float t = static_cast<float>(scheduler->Clock().TimeSecPrecise());
    // Only the current toaster is stepped; one that is fading out gets no more steps.
    if (currentToaster_) currentToaster_->Step(t);
}

}  // namespace zq
