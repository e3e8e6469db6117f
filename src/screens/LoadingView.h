#pragma once
// LoadingView: shown while the catalogue loads at start-up (with its progress bar) and while a
// round is joined (without it): a percentage bar, a "loading" caption and a ring of preview
// worms crawling along looping orbits in random looks of the catalogue.
#include <string>
#include <vector>

#include "runtime/FrameLoop.h"
#include "runtime/Vector2.h"
#include "shell/BaseOverlayView.h"

namespace zq {

class AssetsManager;
class CanvasGroup;
class IGameApp;
class Label;
class Node;
class Slider;
class WalkingWormView;

class LoadingView final : public BaseOverlayView {
public:
    static constexpr const char* TWEEN_SUBJECT = "88c4f7cbb905b12ac6b8159058c814c8";
    static constexpr int WORM_COUNT = 8;

    LoadingView(IGameApp& gameApp, AssetsManager& assetsManager, FrameLoop& loop);
    ~LoadingView() override;

    void Init() override;
    void WillAppear() override;
    void WillDisappear() override;

    void ShowProgressBar();
    void HideProgressBar();
    void SetProgressParams(const std::string& nextProgressText, float progress);
    void HandleClick();
    void RandomizeWorms();
    // Per frame, once initialised: the orbit clock and the worms' heads.
    void Update(float deltaTimeSec);

    // The unscaled orbit point of a worm with phase `phase` at `time`.
    static Vector2 GetWormPos(float time, float vel, float phase);

    // For tests and the UI driver.
    int ProgressPercent() const { return progressPercentInt; }
    const std::string& ProgressStepText() const { return progressStepText; }
    float LocalTimeSec() const { return localTimeSec; }
    const std::vector<WalkingWormView*>& Worms() const { return walkingWormArray; }
    bool WormsPlaced() const { return wormsPlaced_; }
    Slider* ProgressBar() const { return progressBar; }
    Label* ProgressText() const { return progressText; }

private:
    void Build();
    void PlaceWorms();
    Vector2 OrbitPoint(int i) const;

    IGameApp& gameApp;
    AssetsManager& assetsManager;
    FrameLoop& loop_;
    CanvasGroup* canvasGroup = nullptr;
    Slider* progressBar = nullptr;
    Label* progressText = nullptr;
    Label* loadingLabel = nullptr;
    std::vector<WalkingWormView*> walkingWormArray;
    std::vector<std::unique_ptr<WalkingWormView>> worms_;
    std::string progressStepText;
    int progressPercentInt = -1;
    float localTimeSec = 0.0f;
    bool initialized = false;
    int appearGeneration_ = 0;  // a fade-in due after the previous screen's fade-out
    // The worms are placed once their rectangle has a size: before the first layout every
    // orbit point is the centre, where they would sit on the title.
    bool wormsPlaced_ = false;
    float lastClickTimeSec = -100.0f;
    int clickCount = 0;
    FrameLoop::Registration update_;
};

}  // namespace zq
