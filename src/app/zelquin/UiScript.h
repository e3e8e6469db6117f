#pragma once
// UiScript: a UI driver script, one command a line ('#' starts a comment):
//   wait-for VIEW [SECONDS]        until VIEW is current and has appeared (default 30 s)
//   tap NODE-PATH                  a tap at the node's centre, once it can be hit
//   type NODE-PATH TEXT            taps the field, then types TEXT
//   swipe NODE-PATH DX             a horizontal drag of DX pixels from the node's centre
//   key NAME                       escape, return, backspace, delete, space, tab, left, right,
//                                  up, down, pageup, pagedown, home, end, f11
//   wait SECONDS                   lets the frame clock run
//   screenshot NAME                saves NAME.png in the screenshot folder
//   expect-text NODE-PATH TEXT     the node's label shows TEXT (a hidden node shows none)
//   expect-toggle NODE-PATH on|off the node's switch is in that state
//   autoplay [N]                   plays N rounds (default 1) with the autopilot
//   browser-approve NAME           at the sign-in page the game opened: approve as NAME
//   browser-deny                   the same, denied (the development identity provider's page)
// The game may quit during the last step (the script has then finished).
// A step that cannot be done within its time (10 s for a node to become tappable) fails: the
// failure names the step and its line and shows the view tree near the target.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/bot/BotPlayer.h"
#include "runtime/net/HttpClient.h"

namespace zq {

class Autopilot;
class GameApp;
class UiDriver;

class UiScript {
public:
    struct Command {
        int line = 0;
        std::string verb;
        std::vector<std::string> args;  // the last argument of type/expect-text keeps its spaces
        std::string text;               // the line as written
    };

    // Throws std::runtime_error for an unreadable file or a malformed line (with its number).
    static UiScript Load(const std::string& path);
    static UiScript Parse(const std::string& text, const std::string& name);

    UiScript(UiScript&&) noexcept;
    ~UiScript();

    void Attach(GameApp& app, UiDriver& driver, std::string screenshotDir, BotPlayer::Policy policy);
    // Per frame, after the driver played its step.
    void Step();
    bool IsDone() const { return done_; }
    // The game is quitting (the player asked to).
    void OnQuit();
    bool HasFailed() const { return !failure_.empty(); }
    const std::string& FailureText() const { return failure_; }
    int Line() const;
    const std::vector<Command>& Commands() const { return commands_; }

private:
    UiScript() = default;
    void Fail(const std::string& why, const std::string& nearPath);
    bool Run(const Command& c);  // true when the command is finished
    bool PlayBrowser(const Command& c, double elapsed);
    double Now() const;

    std::vector<Command> commands_;
    std::size_t pc_ = 0;
    double stepStartSec_ = -1;
    bool acted_ = false;
    GameApp* app_ = nullptr;
    UiDriver* driver_ = nullptr;
    std::string screenshotDir_;
    BotPlayer::Policy policy_ = BotPlayer::Policy::FOOD;
    std::unique_ptr<Autopilot> autopilot_;
    bool done_ = false;
    std::string failure_;
    std::shared_ptr<std::deque<std::string>> browserPages_ = std::make_shared<std::deque<std::string>>();
    HttpClient browserClient_;
    std::shared_ptr<HttpClient::Request> browserRequest_;
};

}  // namespace zq
