#pragma once
// A guest round on the practice server as the bot viewer shows it: the server's catalogue
// loaded through the assets manager, the engine on loopback, the viewer drawing headless on
// the virtual clock (pictures come after the same frame-clock time however loaded the machine).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/bot/BotViewer.h"
#include "assets/AssetsManager.h"
#include "runtime/FrameLoop.h"
#include "runtime/VirtualFrameClock.h"
#include "runtime/gfx/Texture.h"
#include "session/Engine.h"
#include "session/MessageProcessor.h"
#include "shell/Scheduler.h"
#include "tests/support/PictureFile.h"
#include "tests/support/PracticeServerFixture.h"
#include "tests/support/RunUntil.h"
#include "tests/support/TempDir.h"

namespace zq::test {

struct BotRound {
    explicit BotRound(const PracticeServerFixture::Edit& edit)
        : server(edit), assets(scheduler, HttpClient(), server.ResourceUrl(), data.path().string()) {}

    // Loads the catalogue, then joins as a guest steering at `turnRate` rad/s of the frame clock.
    ::testing::AssertionResult Join(BotViewer::Options viewOptions, const std::string& gameMode, const std::u16string& name,
                                    int skin, float turnRate) {
        bool loaded = false, failed = false;
        assets.Reload([&] { loaded = true; }, [&](const std::string&) { failed = true; });
        auto load = RunUntil("the practice catalogue", [&] { return loaded || failed; });
        if (!load) return load;
        if (!loaded || !assets.IsLoaded()) return ::testing::AssertionFailure() << "the practice catalogue did not load";

        viewOptions.screenshotDir = shots.path().string();
        viewer.emplace(clock, assets, viewOptions);
        Engine::Scene scene;
        scene.clock = &clock;
        scene.scheduler = &scheduler;
        viewer->InstallInto(scene);
        engine = std::make_unique<Engine>(scene);
        processor = std::make_unique<MessageProcessor>(*engine);
        engine->SetMessageProcessor(processor.get());
        viewer->Attach(*engine);
        engine->SetOnGameStarted([this] { started = true; });
        engine->SetOnControlDataRequested([this, turnRate](const std::function<void(WormStep)>& send) {
            send({clock.TimeSec() * turnRate, false});
        });
        step = loop.Add(FrameStage::Update, [this] {
            viewer->Update();
            engine->Update();
        });
        draw = loop.Add(FrameStage::RenderWorld, [this] { viewer->Render(); });

        engine->Prepare();
        engine->ConnectAsGuest(server.GameUrl(gameMode), name, skin);
        return RunUntil("the round to start", [this] { return started; });
    }
    ::testing::AssertionResult RunUntil(std::string_view what, const std::function<bool()>& done) {
        return test::RunUntil(loop, what, done, {.pause = PAUSE});
    }

    // The last picture the viewer saved, decoded.
    std::unique_ptr<Texture> LastPicture(std::string* error = nullptr) const {
        return DecodePictureFile(viewer->LastScreenshot(), error);
    }

    // The server's frames come in real time: a short real pause lets them arrive between frames.
    static constexpr std::chrono::milliseconds PAUSE{4};

    PracticeServerFixture server;
    TempDir data, shots;
    VirtualFrameClock clock{1.0 / 60.0};
    FrameLoop loop{clock};
    Scheduler scheduler{loop};
    AssetsManager assets;
    std::optional<BotViewer> viewer;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<MessageProcessor> processor;
    bool started = false;
    FrameLoop::Registration step, draw;
};

}  // namespace zq::test
