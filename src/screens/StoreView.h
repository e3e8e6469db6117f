#pragma once
// StoreView: the store's front: two cards leading to the skins screen and to the wear screen.
// Each shows the worn look waving, trying on the catalogue's skins or hats in turn.
#include <memory>

#include "runtime/FrameLoop.h"
#include "shell/BasePopupView.h"

namespace zq {

class AssetsManager;
class Button;
class CanvasGroup;
class PropertyManager;
class WavingWormView;

class StoreView final : public BasePopupView {
public:
    static constexpr const char* CANVAS_GROUP = "7d40e2b95a1c4f8e93b6d05c2a7f1e48";
    static constexpr float SHOWCASE_STEP_SEC = 1.6f;

    StoreView(IGameApp& gameApp, PropertyManager& propertyManager, AssetsManager& assetsManager, FrameLoop& loop);
    ~StoreView() override;

    // The screens the two cards open; set by the scene.
    BaseView* skinsView = nullptr;
    BaseView* wearView = nullptr;

    void Init() override;
    void WillAppear() override;
    void WillDisappear() override;

    void ButtonSkinsClick();
    void ButtonWearClick();

private:
    void Build();
    // The worn look with showcase item `step` of the catalogue on each card.
    void ShowLook(int step);

    PropertyManager& propertyManager_;
    AssetsManager& assetsManager_;
    FrameLoop& loop_;
    CanvasGroup* canvasGroup_ = nullptr;
    Button* buttonSkins = nullptr;
    Button* buttonWear = nullptr;
    std::unique_ptr<WavingWormView> skinsPreview_, wearPreview_;
    int showcaseStep_ = 0;
    FrameLoop::Registration update_;
};

}  // namespace zq
