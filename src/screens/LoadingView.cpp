/*
 * Draws the loading screen: worms circling behind a panel with a title and a progress bar. Init
 * builds the widgets and registers a frame callback, which moves each worm's head along a looping
 * orbit as long as the screen is active. The worms stay hidden until the layout has given them a
 * size, so placing them is retried each frame until it succeeds. Looks are drawn anew when the
 * screen appears, when the catalogue is updated and after quick taps. Fading in is delayed, and a
 * generation counter cancels it if the screen is left first.
 */
#include "screens/LoadingView.h"

#include <algorithm>
#include <cmath>

#include "assets/AssetsManager.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "runtime/ui/PointerEventData.h"
#include "runtime/ui/PointerHandler.h"
#include "runtime/ui/Slider.h"
#include "screens/WalkingWormView.h"
#include "shell/IGameApp.h"
#include "shell/MathUtils.h"
#include "shell/Scheduler.h"
#include "shell/Tweener.h"
#include "shell/UiKit.h"
#include "shell/Utils.h"

namespace zq {
namespace {
constexpr float ORBIT_VELOCITY = 0.12f;
}  // namespace

LoadingView::LoadingView(IGameApp& app, AssetsManager& manager, FrameLoop& loop)
    : BaseOverlayView("LoadingView", ViewType::STATIONARY), gameApp(app), assetsManager(manager), loop_(loop) {}

// Defined here, where WalkingWormView is a complete type, because the view owns its worms through
// unique_ptr.
LoadingView::~LoadingView() = default;

// Adds three circular motions with radii 1, 0.4 and 0.7; the second turns backwards 32 times as
// fast as the first, the third forwards 7 times as fast. At time 0 they all point along phase,
// which gives the largest distance, 2.1.
Vector2 LoadingView::GetWormPos(float time, float vel, float phase) {
    return {std::cos(vel * time + phase) + 0.4f * std::cos(phase - 32.0f * vel * time) + 0.7f * std::cos(7.0f * vel * time + phase),
            std::sin(vel * time + phase) + 0.4f * std::sin(phase - 32.0f * vel * time) + 0.7f * std::sin(7.0f * vel * time + phase)};
}

Vector2 LoadingView::OrbitPoint(int i) const {
    // Spreads the worms evenly around the circle: with four of them the phases are 0, 90, 180 and
    // 270 degrees. The size is not zero here, since i must be the index of an existing worm.
    const float phi = 6.2831853f * static_cast<float>(i) / static_cast<float>(walkingWormArray.size());
    const WalkingWormView& worm = *walkingWormArray[static_cast<std::size_t>(i)];
    // The shorter side sets the scale, so the path keeps its proportions on a wide screen. A side
    // of 1000 gives a factor of 400 and a farthest point of 840.
    const float m = std::min(worm.GetCanvActW(), worm.GetCanvActH());
    return GetWormPos(localTimeSec, ORBIT_VELOCITY, phi) * (0.8f * m / 2.0f);
}

void LoadingView::Build() {
    Node* root = ViewNode();
    canvasGroup = root->GetComponent<CanvasGroup>();
    if (!canvasGroup) canvasGroup = root->AddComponent<CanvasGroup>();
    // A tap anywhere counts towards the quick-tap redraw.
    root->AddComponent<Image>()->color = Color(0, 0, 0, 0);
    root->AddComponent<PointerHandler>()->onClick = [this](PointerEventData&) { HandleClick(); };

    Node* ring = root->CreateChild("Worms");
    ring->Rect().SetStretch();
    for (int i = 0; i < WORM_COUNT; ++i) {
        Node* n = ring->CreateChild("Worm" + std::to_string(i));
        n->Rect().SetStretch();
        // Hidden until PlaceWorms knows the size; otherwise the worms would show up bunched in the
        // centre.
        n->SetActive(false);
        worms_.push_back(std::make_unique<WalkingWormView>(*n, assetsManager));
        // worms_ owns the views; this array holds plain pointers to them in the same order.
        walkingWormArray.push_back(worms_.back().get());
    }

    Node* panel = root->CreateChild("Panel");
    UiKit::Place(panel, {0.5f, 0.5f}, {520, 150});
    // Nearly opaque: the orbits pass under the panel, and a worm must not show through the title.
    UiKit::Panel(panel, "Back", UiKit::Hex(0x0f111a, 0.94f))->raycastTarget = false;
    loadingLabel = UiKit::Text(panel, "LoadingLabel", "", 34);
    loadingLabel->bold = true;
    UiKit::Place(&loadingLabel->node(), {0.5f, 1}, {480, 60}, {0, -14});

    Node* bar = panel->CreateChild("ProgressBar");
    UiKit::Place(bar, {0.5f, 0}, {440, 26}, {0, 30});
    Image* track = UiKit::Panel(bar, "Track", UiKit::Hex(0x2c3147));
    track->borderScale = 0.6f;
    track->raycastTarget = false;
    Node* fill = bar->CreateChild("Fill");
    fill->Rect().anchorMin = {0, 0};
    fill->Rect().anchorMax = {0, 1};
    fill->Rect().sizeDelta = {0, 0};
    auto* fillImage = fill->AddComponent<Image>();
    fillImage->sprite = UiKit::RoundedSprite();
    fillImage->type = Image::Type::Sliced;
    fillImage->borderScale = 0.6f;
    fillImage->color = UiKit::PlayColor();
    fillImage->raycastTarget = false;
    progressBar = bar->AddComponent<Slider>();
    progressBar->fillRect = &fill->Rect();
    // The bar only displays progress and cannot be dragged by the player.
    progressBar->interactable = false;
    progressText = UiKit::Text(bar, "ProgressText", "", 18);
    progressText->bold = true;
}

void LoadingView::Init() {
    if (!ViewNode()) return;
    Build();
    loadingLabel->text = gameApp.GetI18n("index.game.main.menu.loading");
    // May do nothing if the layout has no size yet; Update then tries again.
    PlaceWorms();
    assetsManager.AddUpdateListener([this] { RandomizeWorms(); });
    update_ = loop_.Add(FrameStage::Update, [this] { Update(loop_.Clock().DeltaTimeSec()); });
    initialized = true;
}

// Works in two passes. The first lets each worm take its size and gives up, leaving wormsPlaced_
// false, as soon as one has none; the second shows and positions them, and needs those sizes in
// OrbitPoint.
void LoadingView::PlaceWorms() {
    const float now = loop_.Clock().TimeSec();
    for (int i = 0; i < static_cast<int>(walkingWormArray.size()); ++i) {
        WalkingWormView& worm = *walkingWormArray[static_cast<std::size_t>(i)];
        const Vector2 size = worm.ViewNode().Rect().Size();
        if (size.x <= 0.0f || size.y <= 0.0f) return;
        worm.Tick(now, 0.0f);  // takes the rectangle's size
    }
    wormsPlaced_ = true;
    for (int i = 0; i < static_cast<int>(walkingWormArray.size()); ++i) {
        WalkingWormView& worm = *walkingWormArray[static_cast<std::size_t>(i)];
        worm.ViewNode().SetActive(true);
        // Starts four times as far out as the orbit, so the worms crawl in from outside. With a
        // shorter side of 1000 and localTimeSec at 0, the first worm starts at x = 3360 and heads
        // for 840.
        const Vector2 p = OrbitPoint(i) * 4.0f;
        worm.SetPosition(p.x, p.y);
        worm.Tick(now, 0.0f);  // the segments follow now, not one frame later from the centre
    }
}

void LoadingView::Update(float deltaTimeSec) {
    // The orbit clock stands still while the screen is hidden, so the worms carry on from where
    // they were.
    if (!initialized || !ViewNode() || !ViewNode()->ActiveInHierarchy()) return;
    if (!wormsPlaced_) PlaceWorms();
    if (!wormsPlaced_) return;
    // Caps the step so that a long frame, common while loading, does not fling the targets ahead:
    // after a 2 s stall the orbit moves on by 0.1 s.
    localTimeSec += std::min(deltaTimeSec, 0.1f);
    const float now = loop_.Clock().TimeSec();
    for (int i = 0; i < static_cast<int>(walkingWormArray.size()); ++i) {
        WalkingWormView& worm = *walkingWormArray[static_cast<std::size_t>(i)];
        const Vector2 p = OrbitPoint(i);
        worm.MoveHeadTo(p.x, p.y);
        worm.Tick(now, deltaTimeSec);
    }
}

void LoadingView::RandomizeWorms() {
    const int n = static_cast<int>(walkingWormArray.size());
    if (n == 0) return;
    const auto& skins = assetsManager.IsLoaded() ? assetsManager.GetAssetsData().GetRegistry().skinArrayDict : nullptr;
    // With no skins to choose from, the worms are told apart by tint. Hues are evenly spaced from
    // a random start: four worms starting at 0.9 get 0.9, 0.15, 0.4 and 0.65.
    if (!skins || skins->empty()) {
        const float h0 = MathUtils::Random();
        for (int i = 0; i < n; ++i) {
            const float hue = std::fmod(h0 + static_cast<float>(i) / static_cast<float>(n), 1.0f);
            walkingWormArray[static_cast<std::size_t>(i)]->skinTint = Utils::ColorFromHSVA(hue, 0.65f, 0.95f, 1.0f);
        }
        return;
    }
    const auto looks = assetsManager.GetResources().GetRandomLookSet(n);
    for (int i = 0; i < n; ++i) {
        WalkingWormView& worm = *walkingWormArray[static_cast<std::size_t>(i)];
        // Removes the tint left from before the catalogue was loaded, which would otherwise colour
        // the skin. A worm for which no look was returned keeps the one it has.
        worm.skinTint = Color::White();
        if (static_cast<std::size_t>(i) < looks.size()) worm.SetLook(looks[static_cast<std::size_t>(i)]);
    }
}

void LoadingView::WillAppear() {
    BaseOverlayView::WillAppear();
    gameApp.SetAudioState(IGameApp::AudioState::Loading);
    RandomizeWorms();
    Node* node = ViewNode();
    if (!node) return;
    tweener->LocalScale(TWEEN_SUBJECT, node, {1, 1, 1}, 0.2f);
    // The screen it replaces fades out for 0.2 s first: the box must not draw over it.
    canvasGroup->alpha = 0.0f;
    // Active while still transparent, so Update already moves the worms before the fade begins.
    node->SetActive(true);
    const int generation = ++appearGeneration_;
    scheduler->Post(
        [this, generation] {
            // Both appearing and disappearing raise the counter. If the screen is left 0.1 s after
            // it appeared, the numbers differ and this late fade-in does not bring it back.
            if (generation == appearGeneration_) tweener->FadeIn(TWEEN_SUBJECT, canvasGroup, 0.2f);
        },
        0.2f);
}

void LoadingView::WillDisappear() {
    BaseOverlayView::WillDisappear();
    ++appearGeneration_;
    Node* node = ViewNode();
    if (!node) return;
    tweener->LocalScale(TWEEN_SUBJECT, node, {1.1f, 1.1f, 1}, 0.2f);
    // The node is switched off only when the fade ends, so the worms keep moving while they
    // vanish.
    tweener->FadeOut(TWEEN_SUBJECT, canvasGroup, 0.2f, nullptr, [node] { node->SetActive(false); });
}

void LoadingView::HandleClick() {
    const float now = loop_.Clock().TimeSec();
    // Measures the gap to the previous tap, not the whole series: taps at 0, 0.3, 0.6 and 0.9 s
    // count 1 to 4 and the fourth redraws the looks. A gap above 0.5 s starts again at 1.
    clickCount = now - lastClickTimeSec > 0.5f ? 1 : clickCount + 1;
    lastClickTimeSec = now;
    if (clickCount > 3) {
        clickCount = 0;
        RandomizeWorms();
    }
}

void LoadingView::ShowProgressBar() {
    // Resets to zero before the bar is shown, so the value of an earlier load does not flash up.
    SetProgressParams("", 0.0f);
    if (progressBar) progressBar->node().SetActive(true);
}

void LoadingView::HideProgressBar() {
    if (progressBar) progressBar->node().SetActive(false);
}

void LoadingView::SetProgressParams(const std::string& nextProgressText, float progress) {
    progressStepText = nextProgressText;
    const float scaled = progress * 100.0f;
    // Cuts to whole percent, so 0.578 shows 57 and 100 appears only when the work is complete.
    // Clamping comes before the cast because converting an out-of-range float to int is undefined;
    // NaN and infinity count as 0.
    int percent = std::isfinite(scaled) ? static_cast<int>(std::clamp(std::trunc(scaled), 0.0f, 100.0f)) : 0;
    // The bar and its text change only when the whole percent does; the step text above is stored
    // on every call.
    if (percent == progressPercentInt) return;
    if (progressBar) progressBar->SetValueWithoutNotify(progress);
    if (progressText) progressText->text = std::to_string(percent) + " %";
    progressPercentInt = percent;
}

}  // namespace zq
