/*
 * Owns a renderer, fonts and a game view, and drives them around an engine it only points to. The
 * constructor checks the options, picks the window or headless renderer and hands the view
 * pointers to this object's own members. After Attach, Update switches the view between round and
 * result as the engine goes online or offline. Render draws and keeps the screenshot schedule,
 * which ends for good at the first failed save.
 */
#include "app/bot/BotViewer.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "runtime/Paths.h"
#include "runtime/gfx/HeadlessRenderer.h"
#include "runtime/gfx/WindowRenderer.h"
#include "runtime/ui/FontLibrary.h"
#include "shell/Logger.h"

namespace zq {
namespace {

const Logger& LOG = Logger::GetLogger("BotViewer");

}  // namespace

bool BotViewer::ParseSize(const std::string& text, int& width, int& height) {
    int w = 0, h = 0;
    char tail = 0;
    // The extra %c catches trailing text: "1280x720" converts two fields and passes, "1280x720p"
    // converts three and is refused. The outputs are written only on success.
    if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &tail) != 2) return false;
    if (w < 16 || h < 16 || w > 8192 || h > 8192) return false;
    width = w;
    height = h;
    return true;
}

BotViewer::BotViewer(const FrameClock& clock, AssetsManager& assets, Options options)
    : clock_(clock), options_(std::move(options)) {
    // Repeats ParseSize's range, since Options can be filled without it.
    if (options_.width < 16 || options_.height < 16 || options_.width > 8192 || options_.height > 8192) {
        throw std::invalid_argument("view size out of range");
    }
    if (!options_.screenshotDir.empty()) {
        // Written as a negation so that NaN is refused as well as zero and negatives.
        if (!(options_.screenshotEverySec > 0)) throw std::invalid_argument("screenshot interval must be positive");
        std::error_code ec;
        std::filesystem::create_directories(options_.screenshotDir, ec);
        if (ec || !std::filesystem::is_directory(options_.screenshotDir)) {
            throw std::runtime_error("cannot make screenshot directory " + options_.screenshotDir + ": " + ec.message());
        }
    }
    i18n_.InitLanguage(Localisation::ChooseLanguageCode(options_.language, Paths::MessagesLocale()));
    if (options_.window) {
        WindowRenderer::Options w;
        w.title = options_.title;
        w.width = options_.width;
        w.height = options_.height;
        renderer_ = std::make_unique<WindowRenderer>(w);
    } else {
        renderer_ = HeadlessRenderer::Create(options_.width, options_.height);
    }
    screen_.SetSize(renderer_->Width(), renderer_->Height());
    // A missing font is not fatal: fonts_ stays null and the view is built with that null pointer.
    try {
        fonts_ = std::make_unique<FontLibrary>(options_.font);
    } catch (const std::exception& e) {
        LOG.Warn(std::string("No font, the view shows no text: ") + e.what());
    }
    // Without a window nothing moves the pointer: the bot steers, not the mouse.
    input_.mousePresent = options_.window && options_.human;

    // The view keeps raw pointers, so the members handed over here must stay declared before
    // view_, which is then destroyed ahead of them. The clock and assets come from the caller and
    // must outlive this object.
    GameView::Context c;
    c.clock = &clock_;
    c.assetsManager = &assets;
    c.i18n = &i18n_;
    c.input = &input_;
    c.screen = &screen_;
    c.fonts = fonts_.get();
    view_ = std::make_unique<GameView>(std::move(c));
}

BotViewer::~BotViewer() = default;

// The engine stays the caller's and must live as long as Update and Render are called.
void BotViewer::Attach(Engine& engine) {
    engine_ = &engine;
    view_->Attach(engine);
    view_->Init();
    view_->WillAppear();
}

void BotViewer::Update() {
    if (screen_.Width() != renderer_->Width() || screen_.Height() != renderer_->Height()) {
        if (!options_.window) screen_.SetSize(renderer_->Width(), renderer_->Height());
    }
    const bool online = engine_ && engine_->GetState() == Engine::State::STATE_ONLINE;
    // Acts only on a change. playing_ starts false, so waiting for the first connection does not
    // show the result state.
    if (online != playing_) {
        playing_ = online;
        if (online) view_->SetStateGame();
        else view_->SetStateResult();
    }
    view_->Update();
}

void BotViewer::Render() {
    const bool online = engine_ && engine_->GetState() == Engine::State::STATE_ONLINE;
    bool shoot = false;
    if (!options_.screenshotDir.empty() && online && !shotFailed_) {
        // A negative time means no picture is scheduled yet; the first online frame sets it to now
        // and is therefore shot itself.
        if (nextShotSec_ < 0) nextShotSec_ = clock_.TimeSecPrecise();  // first picture as the round shows
        shoot = clock_.TimeSecPrecise() >= nextShotSec_;
    }
    if (!options_.window && !shoot) return;  // headless frames nobody looks at are not drawn

    renderer_->BeginFrame(view_->ClearColor());
    view_->Render(*renderer_);
    view_->RenderHud(*renderer_);
    renderer_->Present();
    if (!shoot) return;

    // Counting from the due time keeps the interval from drifting. At 5 s, a shot due at 10 and
    // taken at 10.2 is followed by 15; taken at 17, 15 is already past, so the next is 22 rather
    // than a burst of late ones.
    nextShotSec_ += options_.screenshotEverySec;
    if (nextShotSec_ < clock_.TimeSecPrecise()) nextShotSec_ = clock_.TimeSecPrecise() + options_.screenshotEverySec;
    char file[32];
    // Numbers start at frame_000001.png and move on only after a successful save.
    std::snprintf(file, sizeof file, "frame_%06d.png", saved_ + 1);
    const std::string path = (std::filesystem::path(options_.screenshotDir) / file).string();
    std::string error;
    if (!renderer_->SaveScreenshot(path, &error)) {
        // One failure (disk full, directory gone) stops the pictures, not the bot.
        LOG.Error("Screenshot failed, no more will be taken: " + error);
        // Never reset: a headless viewer draws nothing more from here on, while a window keeps
        // showing frames.
        shotFailed_ = true;
        return;
    }
    ++saved_;
    lastShot_ = path;
    LOG.Info("Screenshot " + path);
}

}  // namespace zq
