/*
 * Runs a text script of UI commands against the live game and reports the first step that fails.
 * Parse turns the text into checked commands, Attach connects them to the app and the driver, and
 * Step then works on one command per call. A command stays current over many calls: Run returns
 * false while it is still waiting and true when it is finished. Shared fields hold its start time,
 * whether it has acted and any autopilot or browser request. Fail ends the script with a report
 * that shows the UI tree near the target.
 */
#include "app/zelquin/UiScript.h"

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "account/GatewayBridgeManager.h"
#include "app/zelquin/Autopilot.h"
#include "app/zelquin/GameApp.h"
#include "app/zelquin/UiDriver.h"
#include "runtime/gfx/Renderer.h"
#include "runtime/ui/Canvas.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "runtime/ui/TextInput.h"
#include "shell/Toggle.h"

namespace zq {
namespace {

// How long a step waits for its node to be there and fit to use, or for a sign-in page to be
// opened.
constexpr double NODE_TIMEOUT_SEC = 10.0;
// Views get longer by default, and so does the answer of a sign-in page.
constexpr double VIEW_TIMEOUT_SEC = 30.0;

// "30", "2.5": as a person writes a number of seconds.
std::string FormatSeconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

// One row of the script language: Parse takes the count and form of the arguments from here, and
// Run decides what the command does.
struct Verb {
    const char* name;
    int minArgs, maxArgs;
    bool restIsText;  // the last argument runs to the end of the line
};
constexpr Verb VERBS[] = {
    {"wait-for", 1, 2, false},       {"tap", 1, 1, false},          {"type", 2, 2, true},
    {"swipe", 2, 2, false},          {"key", 1, 1, false},          {"wait", 1, 1, false},
    {"screenshot", 1, 1, false},     {"expect-text", 2, 2, true},   {"autoplay", 0, 1, false},
    {"browser-approve", 1, 1, true}, {"browser-deny", 0, 0, false}, {"expect-toggle", 2, 2, false},
    {"focus", 1, 1, false},
};

// Several names may stand for one key: "back" gives Escape and "enter" gives Return. Names must
// match exactly, in lower case. An unknown name leaves `key` as it was.
bool ParseKey(const std::string& name, Input::Key& key) {
    static const std::pair<const char*, Input::Key> KEYS[] = {{"escape", Input::Key::Escape},
                                                              {"back", Input::Key::Escape},
                                                              {"return", Input::Key::Return},
                                                              {"enter", Input::Key::Return},
                                                              {"backspace", Input::Key::Backspace},
                                                              {"delete", Input::Key::Delete},
                                                              {"space", Input::Key::Space},
                                                              {"tab", Input::Key::Tab},
                                                              {"left", Input::Key::Left},
                                                              {"right", Input::Key::Right},
                                                              {"home", Input::Key::Home},
                                                              {"end", Input::Key::End},
                                                              {"up", Input::Key::Up},
                                                              {"down", Input::Key::Down},
                                                              {"pageup", Input::Key::PageUp},
                                                              {"pagedown", Input::Key::PageDown},
                                                              {"f11", Input::Key::F11}};
    for (const auto& [n, k] : KEYS)
        if (name == n) {
            key = k;
            return true;
        }
    return false;
}

// The whole text must be a number: in "2.5s" stod uses 3 of 4 characters, so it is refused. The
// comparison of `out` with itself turns away NaN, which no time could be compared with.
bool ParseNumber(const std::string& text, double& out) {
    try {
        std::size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size() && out == out;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// Defaulted here and not where they are declared, because this file includes the full Autopilot
// type that destroying its pointer needs.
UiScript::UiScript(UiScript&&) noexcept = default;
UiScript::~UiScript() = default;

UiScript UiScript::Load(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read the script " + path);
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path);
}

// Reads and checks the whole script before any of it runs, so a typing mistake near the end does
// not show up only after minutes of play.
UiScript UiScript::Parse(const std::string& text, const std::string& name) {
    UiScript script;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // getline leaves the carriage return on lines of a file saved with Windows line ends; it
        // would become part of the last argument.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream words(line.substr(first));
        Command c;
        c.line = number;
        // The line is kept as written, without its indent, for the failure report.
        c.text = line.substr(first);
        words >> c.verb;
        const Verb* verb = nullptr;
        for (const Verb& v : VERBS)
            if (c.verb == v.name) verb = &v;
        if (!verb) throw std::runtime_error(name + ":" + std::to_string(number) + ": unknown command \"" + c.verb + "\"");
        // With `type`, which has two arguments of which the last is text, the line "type
        // Panel/Name Ann Lee" gives "Panel/Name" and "Ann Lee". Blanks before the text are
        // skipped, those inside it stay.
        for (int i = 0; i < verb->maxArgs; ++i) {
            std::string arg;
            if (verb->restIsText && i == verb->maxArgs - 1) {
                std::getline(words >> std::ws, arg);
            } else {
                words >> arg;
            }
            // An argument left out ends the list here; whether that is allowed is settled by the
            // minimum below.
            if (arg.empty()) break;
            c.args.push_back(arg);
        }
        std::string extra;
        // A word left over after the last argument is an error too: "tap A B" stops here because
        // of "B".
        if (static_cast<int>(c.args.size()) < verb->minArgs || (words >> extra))
            throw std::runtime_error(name + ":" + std::to_string(number) + ": wrong arguments for " + c.verb);
        double number = 0;
        if ((c.verb == "wait" || c.verb == "swipe" || (c.verb == "wait-for" && c.args.size() == 2) ||
             (c.verb == "autoplay" && !c.args.empty())) &&
            !ParseNumber(c.args.back(), number))
            throw std::runtime_error(name + ":" + std::to_string(number) + ": \"" + c.args.back() + "\" is not a number");
        Input::Key key = Input::Key::Escape;
        if (c.verb == "focus" && c.args[0] != "on" && c.args[0] != "off")
            throw std::runtime_error(name + ":" + std::to_string(number) + ": the window's focus is on or off");
        if (c.verb == "expect-toggle" && c.args[1] != "on" && c.args[1] != "off")
            throw std::runtime_error(name + ":" + std::to_string(number) + ": a switch is on or off");
        if (c.verb == "key" && !ParseKey(c.args[0], key))
            throw std::runtime_error(name + ":" + std::to_string(number) + ": unknown key \"" + c.args[0] + "\"");
        // Only a command that passed every check is kept, so Run may read the arguments it must
        // have without counting them again.
        script.commands_.push_back(std::move(c));
    }
    return script;
}

// Has to come before the first Step: until then Step and OnQuit return without doing anything. The
// app and the driver are kept as plain pointers and must outlive the script's run.
void UiScript::Attach(GameApp& app, UiDriver& driver, std::string screenshotDir, BotPlayer::Policy policy) {
    app_ = &app;
    driver_ = &driver;
    screenshotDir_ = std::move(screenshotDir);
    policy_ = policy;
    // This form throws if the folder cannot be made, so a bad path shows before the first step.
    if (!screenshotDir_.empty()) std::filesystem::create_directories(screenshotDir_);
    // Sign-in pages come to the script instead of the system browser.
    auto pages = browserPages_;
    // The hook holds the pointer to the page list and not the script itself, so it stays good when
    // the script object is moved.
    app.openBrowser = [pages](const std::string& url) {
        pages->push_back(url);
        return true;
    };
}

// Called again on each Step of a browser command. The first calls wait for a page, one call sends
// the form, and the rest wait for the answer.
bool UiScript::PlayBrowser(const Command& c, double elapsed) {
    if (!browserRequest_) {
        if (browserPages_->empty()) {
            if (elapsed > NODE_TIMEOUT_SEC) Fail("no sign-in page was opened", "");
            return false;
        }
        // The development provider's page: send its form back with the decision, as a person
        // at the browser would; the redirect then reaches the game's loopback listener.
        const std::string url = browserPages_->back();
        // The newest page is the one answered. Clearing the list keeps older ones from being taken
        // by a later browser command.
        browserPages_->clear();
        // The page's own query goes back as form fields with the decision added. A page opened
        // with "?a=1&b=2" is posted to the part before the question mark with the body
        // "a=1&b=2&decision=deny". Without a question mark the body is the decision alone.
        const auto query = url.find('?');
        HttpClient::RequestOptions post;
        post.method = "POST";
        post.url = url.substr(0, query);
        post.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
        post.body = query == std::string::npos ? std::string() : url.substr(query + 1) + "&";
        post.body += c.verb == "browser-approve" ? "decision=approve&name=" + GatewayBridgeManager::Encode(c.args[0])
                                                 : std::string("decision=deny");
        browserRequest_ = browserClient_.Send(post);
    }
    // The request only moves on when its client is polled, which happens once per call and does
    // not hold up the frame.
    browserClient_.Poll();
    if (!browserRequest_->IsDone()) {
        // The time counts from the start of the step, so the wait for the page to open is part of
        // it.
        if (elapsed > VIEW_TIMEOUT_SEC) Fail("the sign-in page did not answer", "");
        return false;
    }
    if (!browserRequest_->IsSuccess())
        Fail("the sign-in page failed: " + browserRequest_->Error() + " (HTTP " + std::to_string(browserRequest_->StatusCode()) +
                 ")",
             "");
    // Cleared so that the next browser command waits for a page of its own and does not see this
    // answer.
    browserRequest_.reset();
    return true;
}

// With five commands, a quit during the fifth (`pc_` 4) ends the script well, while one during the
// fourth is a failure. An empty script ends well too.
void UiScript::OnQuit() {
    if (done_ || !app_) return;
    // Quitting is how a script may end: only a quit before its last step is a failure.
    if (pc_ + 1 >= commands_.size()) {
        done_ = true;
        return;
    }
    Fail("the game quit before the script's end", "");
}

// Lines count from 1, so 0 means that no command is left.
int UiScript::Line() const { return pc_ < commands_.size() ? commands_[pc_].line : 0; }

// Waits are measured on the game loop's clock.
double UiScript::Now() const { return app_->GetLoop().Clock().TimeSecPrecise(); }

// Ends the script. It reads the current command, so it may only be called while `pc_` is inside
// the list.
void UiScript::Fail(const std::string& why, const std::string& nearPath) {
    const Command& c = commands_[pc_];
    std::string report = "zelquin: script step failed at line " + std::to_string(c.line) + ": " + c.text + "\n  " + why + "\n";
    // The tree from the deepest part of the path that exists, else the current view.
    Node* near = nullptr;
    std::string path = nearPath;
    // Cuts the path from the right until a node is found: "A/B/C" is tried first, then "A/B", then
    // "A".
    while (!path.empty() && !(near = driver_->Find(path))) {
        const auto slash = path.rfind('/');
        path = slash == std::string::npos ? std::string() : path.substr(0, slash);
    }
    // Also the way for failures that name no path. If there is no current view either, the report
    // starts at the canvas root.
    if (!near) {
        const std::string view = driver_->CurrentView();
        near = view.empty() ? &app_->GetCanvas().Root() : driver_->Find(view);
    }
    report += "  current view: " + driver_->CurrentView() + "\n  view tree near the target:\n" + UiDriver::DescribeTree(near, 3);
    failure_ = report;
    done_ = true;
}

// Finishes at most one command per call, so the next one begins on a later call, after the game
// has had a chance to react.
void UiScript::Step() {
    if (done_ || !app_) return;
    if (pc_ >= commands_.size()) {
        done_ = true;
        return;
    }
    // A negative start time marks a command that has not begun. The clock is read on its first
    // call, and `acted_` is cleared so that it can act once.
    if (stepStartSec_ < 0) {
        stepStartSec_ = Now();
        acted_ = false;
    }
    // A step can fail and still return true. Looking at `done_` as well keeps the position on the
    // failed command.
    if (Run(commands_[pc_]) && !done_) {
        ++pc_;
        stepStartSec_ = -1;
        // Each autoplay command gets an autopilot of its own.
        autopilot_.reset();
    }
}

// Called again until it returns true, so nothing here may block: a branch looks, perhaps queues
// input, and returns.
bool UiScript::Run(const Command& c) {
    const double elapsed = Now() - stepStartSec_;
    if (c.verb == "wait") return elapsed >= std::stod(c.args[0]);
    if (c.verb == "wait-for") {
        // Readiness is tested before the time, so a view that appears on the last call still
        // counts.
        if (driver_->IsViewReady(c.args[0])) return true;
        const double limit = c.args.size() > 1 ? std::stod(c.args[1]) : VIEW_TIMEOUT_SEC;
        if (elapsed > limit) Fail("the view " + c.args[0] + " did not appear within " + FormatSeconds(limit) + " s", c.args[0]);
        return false;
    }
    if (c.verb == "key") {
        // The key is queued once. Later calls only wait for the driver to play the press and the
        // release.
        if (!acted_) {
            Input::Key key = Input::Key::Escape;
            ParseKey(c.args[0], key);
            driver_->Key(key);
            acted_ = true;
        }
        return driver_->Idle();
    }
    if (c.verb == "screenshot") {
        // Without a screenshot folder the command counts as done, so one script can run with or
        // without pictures.
        if (screenshotDir_.empty()) return true;
        // Draws now, so that the picture shows the state the script has just reached.
        app_->RenderNow();
        std::string error;
        const std::string path = (std::filesystem::path(screenshotDir_) / (c.args[0] + ".png")).string();
        if (!app_->GetRenderer().SaveScreenshot(path, &error)) Fail("cannot save " + path + ": " + error, "");
        return true;
    }
    if (c.verb == "browser-approve" || c.verb == "browser-deny") return PlayBrowser(c, elapsed);
    if (c.verb == "focus") {
        // As the window would report it: the game goes to the background or comes back.
        app_->OnFocus(c.args[0] == "on");
        return true;
    }
    if (c.verb == "autoplay") {
        // Made on the first call and kept over the following ones, as it plays whole rounds;
        // without an argument it plays one.
        if (!autopilot_) {
            Autopilot::Options o;
            o.rounds = c.args.empty() ? 1 : std::stoi(c.args[0]);
            o.screenshotDir = screenshotDir_;
            o.policy = policy_;
            autopilot_ = std::make_unique<Autopilot>(*app_, *driver_, o);
        }
        autopilot_->Step();
        // The autopilot's own reason becomes the script's failure.
        if (autopilot_->HasFailed()) Fail(autopilot_->FailureText(), "");
        return autopilot_->IsDone();
    }
    // The rest act on a node.
    Node* node = driver_->Find(c.args[0]);
    if (c.verb == "expect-toggle") {
        // A missing node and a node without a switch are both null here, and the check is repeated
        // until the time is up.
        const Toggle* toggle = node ? node->GetComponent<Toggle>() : nullptr;
        if (toggle && toggle->State() == (c.args[1] == "on")) return true;
        if (elapsed > NODE_TIMEOUT_SEC)
            Fail(!toggle ? c.args[0] + " is no switch" : c.args[0] + " is not " + c.args[1], c.args[0]);
        return false;
    }
    if (c.verb == "expect-text") {
        // A text field goes before a label when the node has both. The text must be equal as a
        // whole; part of it is not enough.
        const Label* label = node ? node->GetComponent<Label>() : nullptr;
        const TextInput* field = node ? node->GetComponent<TextInput>() : nullptr;
        const std::string shown = field ? field->Text() : label ? label->text : std::string();
        // A hidden label keeps its last text: it shows nothing.
        const bool visible = node && node->ActiveInHierarchy();
        if ((label || field) && visible && shown == c.args[1]) return true;
        if (elapsed > NODE_TIMEOUT_SEC)
            Fail(!node                ? "no node " + c.args[0]
                 : (!label && !field) ? c.args[0] + " shows no text"
                 : !visible           ? c.args[0] + " is hidden (its text is \"" + shown + "\")"
                                      : "expected \"" + c.args[1] + "\", the node shows \"" + shown + "\"",
                 c.args[0]);
        return false;
    }
    // Waits until the node can be touched, then acts once. `acted_` stops later calls from queuing
    // the same gesture again while it is being played.
    if (!acted_) {
        if (!driver_->IsTappable(node)) {
            if (elapsed > NODE_TIMEOUT_SEC)
                Fail(!node ? "no node " + c.args[0]
                           : c.args[0] + " cannot be tapped (inactive, transparent or covered)",
                     c.args[0]);
            return false;
        }
        // Taken at the moment of acting, so a node that was still moving is hit where it is now.
        const Vector2 at = UiDriver::CenterOf(node);
        if (c.verb == "tap") driver_->Tap(at);
        else if (c.verb == "swipe") driver_->Swipe(at, std::stof(c.args[1]));
        else if (c.verb == "type") {
            // The tap goes first to give the field the focus; the text follows in the next step of
            // the queue.
            driver_->Tap(at);
            driver_->Type(c.args[1]);
        }
        acted_ = true;
    }
    // Done only when the driver has played its whole queue, so the next command does not mix its
    // input with this one's.
    return driver_->Idle();
}

}  // namespace zq
