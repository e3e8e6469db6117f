// The head quads drawn with the assets manager's built-in ability atlas: the auras of the
// magnet, flex and speed abilities show around the head once they fade in.
#ifdef ZQ_HAVE_PRACTICE_SERVER

#include <cstdlib>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "assets/AssetsManager.h"
#include "render/WorldView.h"
#include "runtime/FrameLoop.h"
#include "runtime/VirtualFrameClock.h"
#include "runtime/gfx/SoftwareRenderer.h"
#include "session/Engine.h"
#include "shell/Scheduler.h"
#include "tests/support/TempDir.h"

namespace zq {
namespace {

TEST(AbilityEffects, AurasLightUpAroundTheHead) {
    VirtualFrameClock clock{1.0 / 60.0};
    FrameLoop loop{clock};
    Scheduler scheduler{loop};
    test::TempDir data;
    AssetsManager assets(scheduler, HttpClient(), "http://127.0.0.1:1", data.path().string());  // built-in look only
    WorldView view(clock, assets);
    Engine::Scene scene;
    scene.clock = &clock;
    scene.scheduler = &scheduler;
    view.InstallInto(scene);
    Engine engine(scene);
    view.Attach(engine);

    Worm& own = engine.GetWormThis();
    own.SetWeight(40.0f);
    int i = 0;
    own.SetPoints(
        [&] {
            const float t = static_cast<float>(i++);
            return Vector2{-0.3f * t, 0.4f * std::sin(0.3f * t)};
        },
        own.GetPointsCount());
    own.SetVisible(true);

    SoftwareRenderer out(320, 240);
    auto frame = [&](bool draw) {
        clock.Tick();
        own.UpdateAppearance();
        view.Update(out.Width(), out.Height());
        own.UpdateKinematics(1.0f, engine.GetViewBorder());
        if (!draw) return;
        out.BeginFrame(view.ClearColor());
        view.Render(out);
        out.Present();
    };
    // The pixels of a box of three head radii around the head.
    auto headBox = [&] {
        const Camera& cam = view.GetCamera();
        const float r = 3.0f * own.GetSegmentRadius();
        const Vector2 a = cam.WorldToPixel(own.GetHeadPosition() + Vector2{-r, r});
        const Vector2 b = cam.WorldToPixel(own.GetHeadPosition() + Vector2{r, -r});
        std::vector<Color32> box;
        for (int y = int(a.y); y < int(b.y); ++y) {
            for (int x = int(a.x); x < int(b.x); ++x) box.push_back(out.PresentedPixel(x, y));
        }
        return box;
    };
    // The zoom moves from 15 to the engine's view radius of 40 at 2 units per second.
    for (int f = 0; f < 900; ++f) frame(f == 899);
    const std::vector<Color32> plain = headBox();

    for (std::uint8_t type : {Ability::MAGNETIC_TYPE, Ability::FLEXIBLE_TYPE, Ability::VELOCITY_TYPE}) {
        Ability a(type);
        a.enabled = true;
        own.GetAbilities()[type] = a;
    }
    for (int f = 0; f < 90; ++f) frame(f == 89);  // the auras fade in at 1 per second
    ASSERT_FLOAT_EQ(own.GetMagnetOpacityDrawen(), 1.0f);
    const std::vector<Color32> withAuras = headBox();
    ASSERT_EQ(withAuras.size(), plain.size());
    // The floor's hue drifts a little meanwhile; the auras change pixels by far more.
    int changed = 0;
    for (std::size_t k = 0; k < plain.size(); ++k) {
        const int d = std::abs(plain[k].r - withAuras[k].r) + std::abs(plain[k].g - withAuras[k].g) +
                      std::abs(plain[k].b - withAuras[k].b);
        if (d > 60) ++changed;
    }
    EXPECT_GT(changed, static_cast<int>(plain.size() / 20)) << changed << " of " << plain.size();

    if (const char* keep = std::getenv("ZQ_RENDER_SHOT")) {
        std::string error;
        EXPECT_TRUE(out.SaveScreenshot(keep, &error)) << error;
    }
}

}  // namespace
}  // namespace zq

#endif
