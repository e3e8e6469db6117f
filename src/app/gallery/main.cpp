// zelquin-gallery: shows every UI widget, in a window or headless into a PNG.
//   zelquin-gallery                         a resizable window; close it to quit
//   zelquin-gallery --headless --out F.png  renders offscreen and writes the picture
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "GalleryScene.h"
#include "runtime/ConfigParser.h"
#include "runtime/FrameLoop.h"
#include "runtime/Input.h"
#include "runtime/RealFrameClock.h"
#include "runtime/Screen.h"
#include "runtime/SessionBus.h"
#include "runtime/VirtualFrameClock.h"
#include "runtime/gfx/HeadlessRenderer.h"
#include "runtime/gfx/WindowRenderer.h"
#include "runtime/ui/Canvas.h"
#include "runtime/ui/EventSystem.h"
#include "runtime/ui/FontLibrary.h"
#include "runtime/ui/SdlEventPump.h"
#include "shell/Scheduler.h"
#include "shell/Tweener.h"

namespace {

// Builds one widget scene and drives it through a frame loop, either in a window or offscreen, and
// can save the last frame as a PNG. The command line fills an options record, from which main
// picks the clock and the renderer; the rest is common to both modes. Each frame takes input, lays
// out the canvas, handles events, draws and presents. The showcase states need a laid-out scene,
// so some frames must run before they are set, and more after them for the result to be drawn.
struct Options {
    bool headless = false;
    std::string out;
    int width = 1280, height = 720;
    int frames = 0;  // window mode: quit after that many frames (0 = when closed)
    bool showcase = true;
    std::string font = zq::FontLibrary::DEFAULT_FAMILY;
    float insets[4] = {0, 0, 0, 0};  // simulated safe-area insets: left, bottom, right, top
};

// Both numbers must use up their whole part of the text. For "1280x720" x is 4, a is 4 and b is 3,
// which equals 8 - 4 - 1; for "1280x720px" b is still 3 but 5 characters follow the x, so it
// fails. stoi throws on an empty or overflowing part, which also gives false. On failure w and h
// may already have been changed.
bool ParseSize(const std::string& s, int& w, int& h) {
    auto x = s.find('x');
    if (x == std::string::npos) return false;
    try {
        std::size_t a = 0, b = 0;
        w = std::stoi(s.substr(0, x), &a);
        h = std::stoi(s.substr(x + 1), &b);
        return a == x && b == s.size() - x - 1 && w > 0 && h > 0 && w <= 16384 && h <= 16384;
    } catch (const std::exception&) {
        return false;
    }
}

// Returns -1 when the program should go on, otherwise the exit status for main to return, which
// may be 0.
int Parse(int argc, char** argv, Options& o) {
    std::string size = "1280x720", safeArea;
    bool plain = false;
    const zq::ConfigParser::Options cli{.cliOnly = true};
    zq::ConfigParser parser("zelquin-gallery", "Shows every widget of the UI toolkit, in a window or headless into a PNG.");
    parser.SetVersion(zq::ConfigParser::VersionLine("zelquin-gallery", ZQ_VERSION, ZQ_REVISION_CODE));
    parser.AddBool("headless", o.headless, "Render offscreen (no display needed); requires --out", cli)
        .AddString("out", o.out, "Write the final frame as a PNG (window mode too)", cli)
        .AddString("size", size, "Output size in pixels, WxH", cli)
        .AddInt("frames", o.frames, "Window mode: quit after N frames (0: when the window closes)",
                zq::ConfigParser::Options{.cliOnly = true, .min = 0})
        .AddBool("plain", plain, "Do not open the drop-down, press a button or focus a field", cli)
        .AddString("font", o.font, "Fontconfig family or font file", cli)
        .AddString("safe-area", safeArea, "Simulate a notch or bars: pixels cut from each edge, L,B,R,T",
                   zq::ConfigParser::Options{.cliOnly = true, .shownDefault = "none"});
    const auto parsed = parser.Parse(argc, argv);
    if (parsed.action == zq::ConfigParser::Result::Action::Exit) return parser.Finish(parsed);
    o.showcase = !plain;
    if (!ParseSize(size, o.width, o.height)) return parser.UsageError("--size must be WxH, e.g. 1280x720");
    if (!safeArea.empty()) {
        float* f = o.insets;
        // The extra %c catches trailing text: "0,0,0,40" converts 4 items, "0,0,0,40px" converts 5
        // and "0,0,0" only 3, so anything but 4 is refused.
        if (char tail = 0; std::sscanf(safeArea.c_str(), "%f,%f,%f,%f%c", &f[0], &f[1], &f[2], &f[3], &tail) != 4 || f[0] < 0 ||
                           f[1] < 0 || f[2] < 0 || f[3] < 0)
            return parser.UsageError("--safe-area must be L,B,R,T pixels, e.g. 0,0,0,40");
    }
    if (o.headless && o.out.empty()) return parser.UsageError("--headless needs --out FILE.png");
    // Without a display SDL would open an invisible window and draw it for ever.
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display. Either X11 or Wayland is enough.
    if (!o.headless && !(x && *x) && !(wayland && *wayland)) {
        std::fprintf(stderr, "zelquin-gallery: no display; use --headless --out FILE.png\n");
        return 1;
    }
    return -1;
}

// Everything but the backend: the same scene drives the window and the offscreen picture.
struct App {
    // The fonts, the screen size and the insets are set before the scene is built, because the
    // scene receives the canvas and the screen in its constructor.
    App(zq::FrameClock& clock, zq::Renderer& renderer, const Options& o)
        : loop(clock), scheduler(loop), tweener(scheduler), canvas({1280, 720}, 0.5f), fonts(o.font),
          events(canvas, input), renderer_(renderer) {
        canvas.fonts = &fonts;
        screen.SetSize(renderer.Width(), renderer.Height());
        screen.SetSafeAreaInsets(o.insets[0], o.insets[1], o.insets[2], o.insets[3]);
        scene = std::make_unique<zq::GalleryScene>(canvas, tweener, screen);
        // Layout comes before event handling, so the pointer is tested against this frame's
        // rectangles. The pump is looked up on every frame because window mode attaches it only
        // after construction; without one, the screen size is copied from the renderer here. An
        // injected input runs once and is then cleared.
        inputHook = loop.Add(zq::FrameStage::Input, [this] {
            if (pump) pump->Poll();
            else input.BeginFrame();
            if (feed) feed();
            feed = nullptr;
            if (!pump) screen.SetSize(renderer_.Width(), renderer_.Height());
            canvas.Layout(renderer_.Width(), renderer_.Height());
            events.Process(loop.Clock().TimeSec(), loop.Clock().DeltaTimeSec());
            if (pump && pump->quitRequested) loop.Quit();
        });
        renderHook = loop.Add(zq::FrameStage::RenderUi, [this] {
            renderer_.BeginFrame({0.05f, 0.05f, 0.08f, 1});
            canvas.Draw(renderer_, loop.Clock().TimeSec());
        });
        presentHook = loop.Add(zq::FrameStage::Present, [this] { renderer_.Present(); });
    }

    // Holds the showcase button down and opens the drop-down and the text field.
    void Showcase() {
        // Needs at least one earlier frame, since the button's centre is read from its laid-out
        // rectangle. The press is fed in during the next frame and no release follows, so the
        // button stays down in the picture.
        zq::Node* b = scene->PressedButton();
        zq::Vector2 c = b->Rect().WorldRect().center();
        feed = [this, c] { input.FeedMouseButton(0, true, c); };
        loop.RunFrame();
        scene->ShowcaseStates(events);
    }

    zq::FrameLoop loop;
    zq::Scheduler scheduler;
    zq::Tweener tweener;
    zq::Canvas canvas;
    zq::FontLibrary fonts;
    zq::Input input;
    zq::Screen screen;
    zq::EventSystem events;
    std::unique_ptr<zq::SdlEventPump> pump;
    std::unique_ptr<zq::GalleryScene> scene;
    std::function<void()> feed;
    zq::Renderer& renderer_;
    // Declared last and so destroyed first, while the loop and everything the hooks use through
    // this are still alive.
    zq::FrameLoop::Registration inputHook, renderHook, presentHook;
};

// The result serves directly as the exit status: 0 when written, 1 when not.
int Save(zq::Renderer& r, const std::string& path) {
    std::string error;
    if (!r.SaveScreenshot(path, &error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    std::printf("wrote %s (%dx%d)\n", path.c_str(), r.Width(), r.Height());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Before SDL, libsecret or GIO look for a session bus: none of them may start one.
    zq::SessionBus::PreventAutolaunch();
    Options o;
    if (int rc = Parse(argc, argv, o); rc >= 0) return rc;
    try {
        if (o.headless) {
            // Time advances by a fixed 1/60 s a frame, however fast the frames are rendered, so 30
            // frames are 0.5 s of animation and the picture does not depend on the machine's
            // speed.
            zq::VirtualFrameClock clock(1.0 / 60.0);
            std::unique_ptr<zq::Renderer> renderer = zq::HeadlessRenderer::Create(o.width, o.height);
            App app(clock, *renderer, o);
            app.loop.RunFrames(30);  // toggles finish their 0.1 s animation
            if (o.showcase) app.Showcase();
            app.loop.RunFrames(2);
            return Save(*renderer, o.out);
        }
        zq::RealFrameClock clock;
        zq::WindowRenderer::Options wo;
        wo.title = "Zelquin UI gallery";
        wo.width = o.width;
        wo.height = o.height;
        zq::WindowRenderer renderer(wo);
        App app(clock, renderer, o);
        // Attached after construction because it refers to the App's own input and screen. From
        // here on the input hook polls it instead of starting the input frame itself.
        app.pump = std::make_unique<zq::SdlEventPump>(app.input, app.screen);
        if (o.frames > 0) {
            // Showcase runs one frame and two more follow, so 3 are set aside: with 100 frames, 97
            // + 1 + 2.
            app.loop.RunFrames(std::max(1, o.frames - 3));
            if (o.showcase) app.Showcase();
            app.loop.RunFrames(2);
            return o.out.empty() ? 0 : Save(renderer, o.out);
        }
        // Without a frame limit the window stays interactive and the showcase states are not
        // applied; the loop ends when the pump reports a quit request.
        app.loop.Run();
        return o.out.empty() ? 0 : Save(renderer, o.out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zelquin-gallery: %s\n", e.what());
        return 1;
    }
}
