#pragma once
// The in-round screen: the world view (camera, zoom, view rectangle, background) plus the HUD
// over it (name labels, the zoom lens, floating texts, ability icons, the scoreboard, the
// minimap with the player's marker) and the steering controls, and the switch between the
// playing state (controls shown) and the result state (the result panel shown).
//   GameView view(context);
//   Engine::Scene scene; ...; view.InstallInto(scene);   // labels, scoreboard, icons, texts, minimap
//   Engine engine(scene); view.Attach(engine); view.Init();
//   per frame: view.Update(); engine.Update(); ... view.Render(renderer); view.RenderHud(renderer);
// The HUD has its own canvas (reference 1200 x 675 UI units); its input goes through HudEvents().
#include <functional>
#include <memory>

#include "controls/GameControls.h"
#include "render/AbilitiesRoot.h"
#include "render/FloatingStringRoot.h"
#include "render/MaterialScreenDPIProider.h"
#include "render/ScoreTable.h"
#include "render/WorldView.h"
#include "render/WormLabel.h"
#include "runtime/Input.h"
#include "runtime/Screen.h"
#include "runtime/ui/Canvas.h"
#include "runtime/ui/EventSystem.h"
#include "session/IGameView.h"

namespace zq {

class CanvasGroup;
class FontLibrary;
class Image;
class Localisation;
class Tweener;

class GameView final : public WorldView, public IGameView {
public:
    static constexpr const char* TWEEN_SUBJECT = "109f91c9b85f7fa3f1a0fdda1116bd0d";
    static constexpr float HUD_REFERENCE_WIDTH = 1200.0f;
    static constexpr float HUD_REFERENCE_HEIGHT = 675.0f;
    static constexpr float MINIMAP_RADIUS = 60.0f;  // UI units of the minimap's disc
    static constexpr float LABEL_FONT_SIZE = 15.0f;

    // The result panel of the round (made by the client application).
    class ResultPanel {
    public:
        virtual ~ResultPanel() = default;
        virtual void Init() {}
        virtual void WillAppear() = 0;
        virtual void WillDisappear() = 0;
    };

    struct Context {
        const FrameClock* clock = nullptr;       // required
        AssetsManager* assetsManager = nullptr;  // required
        const Localisation* i18n = nullptr;      // required
        Input* input = nullptr;                  // required
        const Screen* screen = nullptr;          // required
        FontLibrary* fonts = nullptr;            // null: no text drawn
        Tweener* tweener = nullptr;              // null: appearing and fading happen at once
        ResultPanel* resultView = nullptr;       // may be null
        // Audio state and cue of the playing and result states (the feedback service).
        std::function<void()> onStateGame;
        std::function<void()> onStateResult;
        // Fades the menu background out when the view appears.
        std::function<void()> fadeOutMenuBackground;
    };

    explicit GameView(Context context);
    ~GameView() override;

    // The world renderers plus the view itself, the scoreboard, the icons, the floating texts and
    // the minimap texture.
    void InstallInto(Engine::Scene& scene);
    void Attach(Engine& engine);

    void Init();
    void WillAppear();
    void WillDisappear();
    void SetStateGame();
    void SetStateResult();
    ResultPanel* GetResultView() const { return context_.resultView; }

    void UpdateParams(const GameParams& gameParams, bool shouldShowPlayerNames) override;
    bool IsShowPlayerNames() const override { return showPlayerNames_; }
    std::unique_ptr<IWormLabel> CreateWormLabel(const WormConfig& wormConfig) override;
    void UpdateWormLabelPosition(const Worm& worm);

    // Per frame, before the engine's step: HUD input, camera and zoom, lens, marker, labels,
    // controls, icons and texts. Does nothing before Init.
    void Update();
    // The HUD over the world (after Render).
    void RenderHud(Renderer& renderer);

    bool IsInitialized() const { return initialized_; }
    bool IsPlaying() const { return playing_; }
    float LensAlpha() const { return lensAlpha_; }
    Canvas& HudCanvas() { return hud_; }
    GameControls& Controls() { return *gameControls_; }
    ScoreTable& GetScoreTable() { return *scoreTable_; }
    AbilitiesRoot& GetAbilitiesRoot() { return *abilitiesRoot_; }
    FloatingStringRoot& GetFloatingStringRoot() { return *floatingStringRoot_; }
    Node& MiniMap() { return *miniMap_; }
    Node& WormThisMapPoint() { return *wormThisMapPoint_; }
    Node& WormLabelLayer() { return *wormLabelLayer_; }
    Node& ScoreTableNode() { return *scoreTableNode_; }
    Node& AbilitiesNode() { return *abilitiesNode_; }
    Node& GameUIRoot() { return *gameUIRoot_; }

private:
    void BuildHud();
    int ScreenWidth() const;
    int ScreenHeight() const;

    Context context_;
    Canvas hud_{{HUD_REFERENCE_WIDTH, HUD_REFERENCE_HEIGHT}, 0.5f};
    std::unique_ptr<EventSystem> events_;
    Engine* engine_ = nullptr;
    CanvasGroup* canvasGroup_ = nullptr;
    Node* gameUIRoot_ = nullptr;
    Node* wormLabelLayer_ = nullptr;
    Node* lensNode_ = nullptr;
    Image* lensSprite_ = nullptr;
    Node* floatingNode_ = nullptr;
    Node* abilitiesNode_ = nullptr;
    Node* scoreTableNode_ = nullptr;
    Node* miniMap_ = nullptr;
    Image* miniMapDataImage_ = nullptr;
    Node* wormThisMapPoint_ = nullptr;
    Node* controlsNode_ = nullptr;
    std::unique_ptr<GameControls> gameControls_;
    std::unique_ptr<ScoreTable> scoreTable_;
    std::unique_ptr<AbilitiesRoot> abilitiesRoot_;
    std::unique_ptr<FloatingStringRoot> floatingStringRoot_;
    std::unique_ptr<MaterialScreenDPIProider> dpiProvider_;

    bool initialized_ = false;
    bool playing_ = false;
    bool showPlayerNames_ = true;
    float lensAlpha_ = 0.0f;
};

}  // namespace zq
