/*
 * Shows recorded rounds as a list and plays one back in the same view, with the list and playback
 * nodes as siblings that Watch and StopWatching swap. Init builds both once and must run before
 * the view appears, since appearing writes to its labels and then reads the folder into rows_,
 * from which the row widgets are rebuilt. Whether a round is being watched is held by scene_
 * alone: Watch creates it, StopWatching drops it, and Update and Render do nothing without it.
 * During playback, Update turns keys and raw pointer events into calls on the scene, advances it
 * and then rewrites the status line.
 */
#include "screens/ReplaysView.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "runtime/Input.h"
#include "runtime/Screen.h"
#include "runtime/gfx/Renderer.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "shell/IGameApp.h"
#include "shell/Logger.h"
#include "shell/ScenesManager.h"
#include "shell/UiKit.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("ReplaysView");

std::string Clock(double sec) {
    // Negative times count as zero and fractions are cut off, so 125.9 gives "2:05". Minutes do
    // not roll over into hours: 3700 gives "61:40".
    const int s = static_cast<int>(std::max(0.0, sec));
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
    return text;
}

std::string Speed(double speed) {
    char text[16];
    // Below 1 two decimals are needed, as "%.0f" would print 0.25 as 0. So 0.25 reads "0.25" and 2
    // reads "2", each followed by the multiplication sign.
    std::snprintf(text, sizeof text, speed < 1.0 ? "%.2f\u00d7" : "%.0f\u00d7", speed);
    return text;
}

// "{0}"-style placeholders, in order.
std::string Fill(std::string text, std::initializer_list<std::string> values) {
    int i = 0;
    for (const std::string& v : values) {
        const std::string key = "{" + std::to_string(i++) + "}";
        // Each value replaces the first occurrence of its own number, and a text that lacks that
        // number stays as it is. "{0} of {1}" with 3 and 20 becomes "3 of 20".
        if (const auto at = text.find(key); at != std::string::npos) text.replace(at, key.size(), v);
    }
    return text;
}
}  // namespace

ReplaysView::ReplaysView(IGameApp& app, std::filesystem::path demoDir, int kept, ReplayScene::Shared shared)
    : BaseView("ReplaysView", ViewType::INTERRUPTABLE), app_(app), library_(std::move(demoDir), kept), shared_(shared) {}

ReplaysView::~ReplaysView() = default;

void ReplaysView::Init() {
    Node* root = ViewNode();
    if (!root) return;
    listNode_ = root->CreateChild("List");
    listNode_->Rect().SetStretch();
    UiKit::Panel(listNode_, "Back", UiKit::Hex(0x141828, 0.97f))->raycastTarget = true;
    Label* title = UiKit::Text(listNode_, "TextTitle", app_.GetI18n("index.game.replays.title"), 40);
    title->bold = true;
    UiKit::Place(&title->node(), {0.5f, 1}, {800, 70}, {0, -30});
    Button* back = UiKit::MakeButton(listNode_, "ButtonBack", app_.GetI18n("index.game.replays.back"), UiKit::AccentColor(), 24);
    UiKit::Place(&back->node(), {0, 1}, {160, 56}, {24, -24});
    // The view is left through scenesManager, so without one the button just clicks.
    back->onClick.AddListener([this] {
        app_.PlayFeedback(IGameApp::Cue::Click);
        if (scenesManager) scenesManager->Back();
    });
    rowsNode_ = listNode_->CreateChild("Rows");
    UiKit::Place(rowsNode_, {0.5f, 1}, {1120, 560}, {0, -120});
    // This label hangs on the list and not on "Rows", because BuildRows destroys whatever is under
    // "Rows".
    emptyText_ = UiKit::Text(listNode_, "TextEmpty", app_.GetI18n("index.game.replays.empty"), 26, Label::Alignment::MIDDLE_CENTER,
                             UiKit::DimTextColor());
    UiKit::Place(&emptyText_->node(), {0.5f, 0.5f}, {900, 80});
    messageText_ = UiKit::Text(listNode_, "TextMessage", "", 22, Label::Alignment::MIDDLE_CENTER, UiKit::WarnColor());
    UiKit::Place(&messageText_->node(), {0.5f, 0}, {1100, 50}, {0, 20});

    playbackNode_ = root->CreateChild("Playback");
    playbackNode_->Rect().SetStretch();
    Node* barBack = playbackNode_->CreateChild("Bar");
    UiKit::Place(barBack, {0.5f, 0}, {900, 14}, {0, 70});
    UiKit::Panel(barBack, "Track", UiKit::Hex(0x2c3147, 0.9f))->raycastTarget = false;
    // Kept for its rectangle: Update tests clicks against it and measures how far along the bar
    // they fell. The bar's images therefore do not need to take the pointer.
    barNode_ = barBack;
    Node* fill = barBack->CreateChild("Fill");
    fill->Rect().SetStretch();
    barFill_ = fill->AddComponent<Image>();
    barFill_->color = UiKit::AccentColor();
    // With the Filled type the visible part follows fillAmount, which UpdateStatus sets from 0 to
    // 1 as position over duration.
    barFill_->type = Image::Type::Filled;
    barFill_->fillAmount = 0;
    barFill_->raycastTarget = false;
    statusText_ = UiKit::Text(playbackNode_, "TextStatus", "", 22, Label::Alignment::MIDDLE_CENTER, UiKit::TextColor());
    UiKit::Place(&statusText_->node(), {0.5f, 0}, {1100, 36}, {0, 94});
    Label* help = UiKit::Text(playbackNode_, "TextHelp", app_.GetI18n("index.game.replays.help"), 14,
                              Label::Alignment::MIDDLE_CENTER, UiKit::DimTextColor());
    UiKit::Place(&help->node(), {0.5f, 0}, {1260, 30}, {0, 30});
    Button* stop = UiKit::MakeButton(playbackNode_, "ButtonStop", app_.GetI18n("index.game.replays.back"), UiKit::AccentColor(), 22);
    UiKit::Place(&stop->node(), {0, 1}, {140, 50}, {24, -24});
    // This button has the same caption as the one on the list but goes back to the list, not out
    // of the view.
    stop->onClick.AddListener([this] {
        app_.PlayFeedback(IGameApp::Cue::Click);
        StopWatching();
    });
    // Leaves the list as the active half for the first appearance, while the root stays hidden
    // until WillAppear.
    playbackNode_->SetActive(false);
    root->SetActive(false);
}

// The folder is read again on each appearance, so rounds recorded since the last one turn up, and
// the message of an earlier failed Watch is gone.
void ReplaysView::WillAppear() {
    if (Node* node = ViewNode()) node->SetActive(true);
    messageText_->text.clear();
    Refresh();
}

void ReplaysView::WillDisappear() {
    // Playback ends before the view hides, so the scene is released and the next appearance starts
    // with the list.
    StopWatching();
    if (Node* node = ViewNode()) node->SetActive(false);
}

std::string ReplaysView::Describe(const std::filesystem::path& path, const Demo& demo) const {
    // A file that cannot be played still gets a row, with its name and the reason in place of the
    // round's details.
    if (!demo.IsPlayable()) return path.filename().string() + " \u2014 " + demo.Error();
    const DemoHeader& h = demo.Header();
    const std::time_t secs = static_cast<std::time_t>(h.startTimeMs / 1000);
    std::tm tm{};
    // The header's start time is in milliseconds since the epoch; the date is shown in the
    // machine's local time zone.
    localtime_r(&secs, &tm);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &tm);
    // Any mode other than "TEAM2" is labelled as arena.
    const std::string mode = app_.GetI18n(h.gameMode == "TEAM2" ? "index.game.main.menu.gm.team2" : "index.game.main.menu.gm.arena");
    const Demo::Summary& s = demo.GetSummary();
    std::string text = std::string(date) + "   " + mode + "   " + Clock(s.durationSec);
    // Score and rank are shown just for a round that ended in the recording, and a rank of zero or
    // less leaves the rank out.
    if (s.ended) {
        text += "   " + Fill(app_.GetI18n("index.game.replays.score"), {std::to_string(s.score)});
        if (s.rank > 0)
            text += "   " + Fill(app_.GetI18n("index.game.replays.rank"), {std::to_string(s.rank), std::to_string(s.rankOf)});
    }
    // A demo can be playable and still have a stop note; its row is then marked as damaged but
    // keeps its other details.
    if (!demo.StopNote().empty()) text += "   " + app_.GetI18n("index.game.replays.damaged");
    return text;
}

void ReplaysView::Refresh() {
    rows_.clear();
    for (const DemoLibrary::Entry& e : library_.List()) {
        // The limit is tested before the load, so no demo is read that would not get a row.
        if (static_cast<int>(rows_.size()) >= MAX_ROWS) break;
        // Loaded just for its description and dropped at the end of the pass. Watch loads the file
        // again.
        const Demo demo = Demo::Load(e.path);
        rows_.push_back({e.path, Describe(e.path, demo), e.marked, nullptr, nullptr});
    }
    BuildRows();
}

// Rebuilds the widgets from rows_. The keep buttons hold indexes into rows_, so a change to its
// order or size must be followed by this call.
void ReplaysView::BuildRows() {
    if (!rowsNode_) return;
    // Going from the last child down keeps the remaining indexes right even if Destroy removes a
    // child at once.
    for (int i = rowsNode_->ChildCount() - 1; i >= 0; --i) Node::Destroy(rowsNode_->GetChild(i));
    emptyText_->node().SetActive(rows_.empty());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        Row& row = rows_[i];
        row.node = rowsNode_->CreateChild("Row" + std::to_string(i));
        // Rows are 70 apart and 62 high, leaving a gap of 8. The eight rows of MAX_ROWS span 7 *
        // 70 + 62 = 552, which fits the 560 of "Rows"; more rows would need a taller area.
        UiKit::Place(row.node, {0.5f, 1}, {1120, 62}, {0, -static_cast<float>(i) * 70.0f});
        UiKit::Panel(row.node, "Back", UiKit::PanelColor())->raycastTarget = false;
        Label* text = UiKit::Text(row.node, "Text", row.text, 21, Label::Alignment::MIDDLE_LEFT);
        UiKit::Place(&text->node(), {0, 0.5f}, {800, 50}, {20, 0}, {0, 0.5f});
        Button* watch = UiKit::MakeButton(row.node, "ButtonWatch", app_.GetI18n("index.game.replays.watch"), UiKit::PlayColor(), 20);
        UiKit::Place(&watch->node(), {1, 0.5f}, {130, 46}, {-12, 0}, {1, 0.5f});
        Button* keep = UiKit::MakeButton(row.node, "ButtonKeep",
                                         app_.GetI18n(row.marked ? "index.game.replays.kept" : "index.game.replays.keep"),
                                         row.marked ? UiKit::AccentColor() : UiKit::Hex(0x2c3147, 0.95f), 20);
        // The offset of 154 is the watch button's margin of 12, its width of 130 and a gap of 12.
        UiKit::Place(&keep->node(), {1, 0.5f}, {150, 46}, {-154, 0}, {1, 0.5f});
        row.keep = keep;
        // The listener outlives this loop, so it takes a copy of the path and not a reference into
        // rows_.
        const std::filesystem::path path = row.path;
        watch->onClick.AddListener([this, path] {
            app_.PlayFeedback(IGameApp::Cue::Click);
            Watch(path);
        });
        // This listener takes the index because it has to change the row itself, not just read its
        // path.
        keep->onClick.AddListener([this, i] {
            app_.PlayFeedback(IGameApp::Cue::Click);
            Row& r = rows_[i];
            // The row flips just when the library accepts the change, so caption and colour keep
            // matching what is stored. The button is updated in place, without a rebuild.
            if (library_.SetMarked(r.path, !r.marked)) {
                r.marked = !r.marked;
                if (Button* b = r.keep) {
                    UiKit::CaptionOf(b)->text = app_.GetI18n(r.marked ? "index.game.replays.kept" : "index.game.replays.keep");
                    if (Image* image = b->node().GetComponent<Image>()) image->color = r.marked ? UiKit::AccentColor() : UiKit::Hex(0x2c3147, 0.95f);
                }
            }
        });
    }
}

// Nothing is switched until the demo has proved playable: on failure the list stays up with the
// message, and a scene already running is left alone.
bool ReplaysView::Watch(const std::filesystem::path& path) {
    auto demo = std::make_shared<Demo>(Demo::Load(path));
    if (!demo->IsPlayable()) {
        messageText_->text = path.filename().string() + ": " + demo->Error();
        LOG.Warn("Cannot play " + path.filename().string() + ": " + demo->Error());
        return false;
    }
    // Must come before the scene is made, because the move leaves demo null.
    if (!demo->StopNote().empty()) LOG.Warn(path.filename().string() + ": " + demo->StopNote());
    scene_ = std::make_unique<ReplayScene>(std::move(demo), shared_);
    listNode_->SetActive(false);
    playbackNode_->SetActive(true);
    UpdateStatus();
    return true;
}

void ReplaysView::StopWatching() {
    // Doing nothing when no round is watched lets WillDisappear call this unconditionally.
    if (!scene_) return;
    scene_.reset();
    if (playbackNode_) playbackNode_->SetActive(false);
    if (listNode_) listNode_->SetActive(true);
}

void ReplaysView::Update(double deltaSec) {
    if (!scene_) return;
    // The input must be set for playback, as it is used without a check; the screen may be null.
    Input& input = *shared_.input;
    ReplayScene& s = *scene_;
    if (input.GetKeyDown(Input::Key::Space)) s.SetPaused(!s.IsPaused());
    // Doubling and halving from 1 gives powers of two, which Speed prints exactly down to 0.25.
    if (input.GetKeyDown(Input::Key::Up)) s.SetSpeed(s.Speed() * 2);
    if (input.GetKeyDown(Input::Key::Down)) s.SetSpeed(s.Speed() / 2);
    // The target is not clamped here: at second 4, SeekTo is asked for -6.
    if (input.GetKeyDown(Input::Key::Left)) s.SeekTo(s.PositionSec() - SEEK_STEP_SEC);
    if (input.GetKeyDown(Input::Key::Right)) s.SeekTo(s.PositionSec() + SEEK_STEP_SEC);
    if (input.GetKeyDown(Input::Key::PageDown)) s.StepFrame();
    if (input.GetKeyDown(Input::Key::Tab)) s.FollowNext();
    if (input.GetKeyDown(Input::Key::Home)) s.FollowOwn();
    const float height = static_cast<float>(shared_.screen ? shared_.screen->Height() : 0);
    for (const Input::PointerEvent& e : input.PointerEvents()) {
        // The scene gets y mirrored about the screen height: at height 1080, a y of 1000 becomes
        // 80. UI rectangles are tested with the unmirrored position further down.
        const Vector2 pixel{e.position.x, height - e.position.y};
        if (e.type == Input::PointerEventType::Down) {
            dragging_ = true;
            dragMoved_ = false;
            dragLast_ = pixel;
        } else if (e.type == Input::PointerEventType::Move && dragging_) {
            const Vector2 d{pixel.x - dragLast_.x, pixel.y - dragLast_.y};
            // A press turns into a drag once it is more than 6 away from where it began, counted
            // as |x| + |y|: (3, 2) is still a click, (4, 3) is a drag. Until then dragLast_ stays
            // at the press point, so slow movement adds up and the first camera step covers the
            // whole distance.
            if (dragMoved_ || std::abs(d.x) + std::abs(d.y) > 6.0f) {
                dragMoved_ = true;
                s.DragFreeCamera(d);
                dragLast_ = pixel;
            }
        } else if (e.type == Input::PointerEventType::Up && dragging_) {
            dragging_ = false;
            // The release that ends a drag must not also count as a click.
            if (dragMoved_) continue;
            // A click on the bar seeks; elsewhere it picks the worm under it.
            const Rect bar = barNode_->Rect().WorldRect();
            if (barNode_->Rect().ContainsWorldPoint(e.position) && bar.width > 0) {
                // The width check above prevents a division by zero. On a bar starting at 100 and
                // 900 wide, a click at 550 is halfway, which is second 150 of a 300 second round.
                s.SeekTo((e.position.x - bar.x) / bar.width * s.DurationSec());
            } else {
                s.FollowAt(pixel);
            }
        }
    }
    // Runs after the input, so a pause or seek counts in this same frame, and before the status,
    // which then shows the new position.
    s.Advance(deltaSec);
    UpdateStatus();
}

void ReplaysView::UpdateStatus() {
    if (!scene_ || !statusText_) return;
    const ReplayScene& s = *scene_;
    const double duration = s.DurationSec();
    // A round of zero length shows an empty bar instead of dividing by zero.
    barFill_->fillAmount = duration > 0 ? static_cast<float>(s.PositionSec() / duration) : 0.0f;
    // FollowedName returns an empty string for the own worm and "-" for the free camera; both are
    // replaced by translated words.
    std::string who = s.FollowedName();
    if (who.empty()) who = app_.GetI18n("index.game.replays.own");
    else if (who == "-") who = app_.GetI18n("index.game.replays.free");
    // Pause bars or a play triangle come first, then speed, position, duration and who is
    // followed, for example 2x, 1:05 / 4:10.
    statusText_->text = std::string(s.IsPaused() ? "\u275a\u275a " : "\u25b6 ") + Speed(s.Speed()) + "   " + Clock(s.PositionSec()) +
                        " / " + Clock(duration) + "   " + Fill(app_.GetI18n("index.game.replays.following"), {who});
}

void ReplaysView::Render(Renderer& renderer) {
    if (scene_) scene_->Render(renderer);
}

}  // namespace zq
