#pragma once
// Draws a session's world the way the game view shows it: a camera that follows the player's
// worm and zooms with the engine's view radius, the view rectangle written back into the engine
// (the mesh builders cull against it), the arena floor in the background colour, the portion
// cluster and one mesh per worm, by sorting layer. Bots and the game screen both use it.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "render/ArenaBackground.h"
#include "render/PortionsClusterMeshManager.h"
#include "render/WormMeshManager.h"
#include "runtime/Color.h"
#include "runtime/FrameClock.h"
#include "runtime/Vector2.h"
#include "runtime/gfx/Camera.h"
#include "runtime/gfx/Material.h"
#include "runtime/gfx/Renderer.h"
#include "runtime/gfx/WorldDrawList.h"
#include "session/Engine.h"

namespace zq {

class AssetsManager;

class WorldView {
public:
    static constexpr float INITIAL_RELATIVE_CANVAS_SCALE = 15.0f;

    struct Settings {
        const FrameClock* clock = nullptr;  // required
        std::function<std::shared_ptr<const AssetsResources>()> currentResources;
        WormMeshManager::AbilityRegions abilityRegions;
        Color clearColor{0.02f, 0.03f, 0.06f, 1.0f};
        // Where the board covers the whole view, ClearColor() is the board over the clear
        // colour and the board is not drawn again: a full-screen layer of pixels fewer. Off
        // draws the board as geometry (the reference picture).
        bool boardInClearColor = true;
    };

    explicit WorldView(Settings settings);
    // Looks and ability effects from the assets manager (which outlives the view).
    WorldView(const FrameClock& clock, AssetsManager& assetsManager);
    WorldView(const WorldView&) = delete;
    WorldView& operator=(const WorldView&) = delete;

    // Hands the portion renderer and the worm mesh factory to an engine about to be made. The
    // view must outlive that engine (its worms keep meshes registered with the view).
    void InstallInto(Engine::Scene& scene);
    // The engine whose world is drawn; it must have been made with InstallInto's scene.
    void Attach(Engine& engine) { engine_ = &engine; }

    // A round's parameters arrived: zoom starts again from the initial scale.
    // A new round: the zoom starts at the playing zoom once the own worm's size is known (the
    // view is not wider or narrower than the round's for its first seconds).
    void ResetForRound() {
        relativeCanvasScale = INITIAL_RELATIVE_CANVAS_SCALE;
        zoomPending_ = true;
    }
    // Per frame, before the engine's step: camera, zoom, view rectangle, background colour.
    void Update(int screenWidth, int screenHeight);
    // Draws the world (no clear, no present) with the camera of the last Update; the frame must
    // have begun with ClearColor().
    void Render(Renderer& renderer);
    Color ClearColor() const { return clearColor_; }
    // Turns the board-in-the-clear-colour shortcut on or off from now on (tests compare both).
    void SetBoardInClearColor(bool value);
    // `over` blended onto the opaque `under` as the renderer blends, to the byte.
    static Color BlendOver(Color over, Color under);

    // The game view's values (tests and the HUD read them).
    static float SceneSize(int screenWidth, int screenHeight);
    float RelativeCanvasScale() const { return relativeCanvasScale; }
    Vector2 PointOfViewPosition() const { return pointOfViewPosition; }
    // Where the camera looks instead of the own head, when it answers (a replay following
    // another worm or a free camera); empty: the own head.
    std::function<std::optional<Vector2>()> pointOfViewTarget;
    const Camera& GetCamera() const { return camera_; }
    const WorldDrawList& DrawList() const { return list_; }
    PortionsClusterMeshManager& Portions() { return *portions_; }
    ArenaBackground& Background() { return background_; }
    // The materials of the world's meshes (for properties every shader reads).
    std::vector<Material*> Materials() { return {&wormMaterial_, &portionBaseMaterial_, &portionGlowMaterial_}; }
    // Hue in degrees, lightness and alpha pulled toward red near the border.
    static Color BackgroundColor(float bgHueDeg, float bgSin, float headDistance, float worldRadius, float* sinPower);

private:
    void PlaceBoard();

    Settings settings_;
    Color clearColor_;
    WorldDrawList list_;
    Camera camera_;
    Material wormMaterial_{"Worm/Tinted", BlendMode::Alpha};
    Material portionBaseMaterial_{"Portion/Base", BlendMode::Alpha};
    Material portionGlowMaterial_{"Portion/Glow", BlendMode::Additive};
    ArenaBackground background_{&list_};
    std::unique_ptr<PortionsClusterMeshManager> portions_;
    std::unique_ptr<WormMeshManager::Factory> wormFactory_;
    Engine* engine_ = nullptr;

    float bgHue = 0.0f;
    float bgSin = 0.0f;
    float bgSinPower = 0.0f;
    float relativeCanvasScale = INITIAL_RELATIVE_CANVAS_SCALE;
    bool zoomPending_ = false;
    float sceneSize = 0.5f;
    Vector2 pointOfViewPosition;
};

}  // namespace zq
