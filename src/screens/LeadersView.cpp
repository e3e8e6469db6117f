/*
 * Builds the leaders table, asks the gateway for the leaderboards on each visit and lays the
 * chosen ordering out in a pool of reusable rows. Init creates the widgets once; WillAppear sends
 * the request, and its reply is stored in leadersJson before SetLeadersSortBy draws it. The three
 * sort buttons go through the same SetLeadersSortBy, so changing the order redraws from the stored
 * reply without another request. Pictures arrive later through callbacks, which check that the row
 * still shows the same leader. Keyboard scrolling runs as a scheduler task that lives from
 * WillAppear to WillDisappear.
 */
#include "screens/LeadersView.h"

#include <algorithm>

#include "account/GatewayBridgeManager.h"
#include "assets/AvatarStorage.h"
#include "runtime/Input.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "runtime/ui/RectMask.h"
#include "runtime/ui/ScrollRect.h"
#include "screens/LeadersRowView.h"
#include "shell/IGameApp.h"
#include "shell/Logger.h"
#include "shell/ScenesManager.h"
#include "shell/Tweener.h"
#include "shell/UiKit.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("LeadersView");

// Columns of the header and the rows: left and right edge as fractions of the row's width.
struct Column {
    float from;
    float to;
    Label::Alignment alignment;
};
// Header and rows share these columns, which keeps the captions above their values. The free span
// from 0.07 to 0.14 holds the avatar, which has a fixed width of 46: on a row 1000 wide it covers
// 75 to 121 and the name starts at 140. Below a width of about 708 the avatar would reach into the
// name column.
constexpr Column PLACE{0.0f, 0.07f, Label::Alignment::MIDDLE_CENTER};
constexpr float AVATAR_AT = 0.075f;
constexpr Column NAME{0.14f, 0.46f, Label::Alignment::MIDDLE_LEFT};
constexpr Column LEVEL_COLUMN{0.46f, 0.58f, Label::Alignment::MIDDLE_CENTER};
constexpr Column HIGH_SCORE{0.58f, 0.76f, Label::Alignment::MIDDLE_RIGHT};
constexpr Column HEADSHOTS_KILLS{0.76f, 0.97f, Label::Alignment::MIDDLE_RIGHT};

Label* ColumnText(Node* parent, const std::string& name, const Column& c, float size, Color color) {
    Label* l = UiKit::Text(parent, name, "", size, c.alignment, color);
    // A text longer than its column is cut short with a gap to the next: columns never run together.
    l->ellipsis = true;
    l->node().Rect().anchorMin = {c.from, 0};
    l->node().Rect().anchorMax = {c.to, 1};
    // The anchors span the column and the negative width takes 12 off it: PLACE on a row 1000 wide
    // gets 70 - 12 = 58.
    l->node().Rect().sizeDelta = {-12, 0};
    return l;
}

// One screenful less a row, so that a page step keeps one row in sight.
float PageHeight(const ScrollRect& s) {
    // A table 500 high moves by 500 - 56 = 444. The lower bound keeps a page step at one row or
    // more when the table is less than two rows high; without it the step could reach zero or turn
    // negative and scroll the wrong way.
    return std::max(LeadersView::ROW_HEIGHT, s.node().Rect().Size().y - LeadersView::ROW_HEIGHT);
}
}  // namespace

// Makes a hidden row that AddRow clones. The widget pointers are kept in a LeadersRowView on the
// row's own node, because cloning remaps the pointers held there to the widgets of the copy.
Node* LeadersView::MakeRowTemplate(Node* parent, const std::string& name, Color color) {
    Node* row = parent->CreateChild(name);
    row->Rect().anchorMin = {0, 1};
    row->Rect().anchorMax = {1, 1};
    row->Rect().pivot = {0.5f, 1};
    row->Rect().sizeDelta = {0, ROW_HEIGHT};
    auto* back = row->AddComponent<Image>();
    back->color = color;
    back->raycastTarget = true;  // a drag on a row scrolls the table
    auto* view = row->AddComponent<LeadersRowView>();
    view->place = ColumnText(row, "Place", PLACE, 24, UiKit::DimTextColor());
    view->place->bold = true;
    Node* frame = row->CreateChild("Avatar");
    frame->Rect().anchorMin = frame->Rect().anchorMax = {AVATAR_AT, 0.5f};
    frame->Rect().pivot = {0, 0.5f};
    frame->Rect().sizeDelta = {ROW_HEIGHT - 10, ROW_HEIGHT - 10};
    Image* ring = UiKit::Panel(frame, "Ring", UiKit::AccentColor());
    ring->sprite = UiKit::CircleSprite();
    // Ring and picture let the pointer through, so a drag that starts on the avatar still reaches
    // the row's background.
    ring->raycastTarget = false;
    Node* pic = frame->CreateChild("Picture");
    // The inset of 3 on each side leaves the circle behind visible as a thin ring: the frame is 46
    // wide, the picture 40.
    pic->Rect().SetStretch(3, 3, 3, 3);
    view->avatar = pic->AddComponent<Image>();
    view->avatar->preserveAspect = true;
    view->avatar->raycastTarget = false;
    view->nameText = ColumnText(row, "Name", NAME, 24, UiKit::TextColor());
    view->level = ColumnText(row, "Level", LEVEL_COLUMN, 24, UiKit::Hex(0xffb547));
    view->level->bold = true;
    view->highScore = ColumnText(row, "HighScore", HIGH_SCORE, 24, UiKit::TextColor());
    view->headshotsKills = ColumnText(row, "HeadshotsKills", HEADSHOTS_KILLS, 24, UiKit::TextColor());
    row->SetActive(false);
    return row;
}

void LeadersView::Build() {
    Node* content = ViewNode()->CreateChild("Content");
    content->Rect().SetStretch(80, 60, 80, 140);
    canvasGroup_ = content->AddComponent<CanvasGroup>();

    // The three orderings.
    Button* buttons[3];
    // The order matters: positions 0, 1 and 2 are handed to LEVEL, HIGHSCORE and KILLS below, and
    // Init sets the captions through those descriptors.
    const char* names[3] = {"ButtonLevel", "ButtonHighScore", "ButtonKills"};
    for (int i = 0; i < 3; ++i) {
        buttons[i] = UiKit::MakeButton(content, names[i], "", UiKit::AccentColor(), 24);
        // Each button spans a third of the width, less 20 for the gaps between them.
        buttons[i]->node().Rect().anchorMin = {static_cast<float>(i) / 3.0f, 1};
        buttons[i]->node().Rect().anchorMax = {static_cast<float>(i + 1) / 3.0f, 1};
        buttons[i]->node().Rect().pivot = {0.5f, 1};
        buttons[i]->node().Rect().sizeDelta = {-20, 56};
        buttons[i]->node().Rect().anchoredPosition = {0, 0};
    }
    LEVEL.button = buttons[0];
    HIGHSCORE.button = buttons[1];
    KILLS.button = buttons[2];
    LEVEL.button->onClick.AddListener([this] { LevelClick(); });
    HIGHSCORE.button->onClick.AddListener([this] { HighscoreClick(); });
    KILLS.button->onClick.AddListener([this] { KillsClick(); });

    // Column headers.
    Node* header = content->CreateChild("Header");
    header->Rect().anchorMin = {0, 1};
    header->Rect().anchorMax = {1, 1};
    header->Rect().pivot = {0.5f, 1};
    header->Rect().sizeDelta = {0, 40};
    // The buttons take the top 56, a gap of 10 puts the header at 66, and its height of 40 ends it
    // at 106, just short of the table's inset of 110. A change to one of these heights has to be
    // carried through to the others.
    header->Rect().anchoredPosition = {0, -66};
    const Color dim = UiKit::DimTextColor();
    headerPlace_ = ColumnText(header, "Place", PLACE, 20, dim);
    headerName_ = ColumnText(header, "Name", NAME, 20, dim);
    headerLevel_ = ColumnText(header, "Level", LEVEL_COLUMN, 20, dim);
    headerHighScore_ = ColumnText(header, "HighScore", HIGH_SCORE, 20, dim);
    headerHeadShotsKills_ = ColumnText(header, "HeadShotsKills", HEADSHOTS_KILLS, 20, dim);

    // The table: a clipped viewport over the rows.
    Node* viewport = content->CreateChild("Table");
    viewport->Rect().SetStretch(0, 0, 0, 110);
    auto* back = viewport->AddComponent<Image>();
    back->sprite = UiKit::RoundedSprite();
    back->type = Image::Type::Sliced;
    back->color = UiKit::Hex(0x0f111a, 0.7f);
    viewport->AddComponent<RectMask>();
    rowsContainer = viewport->CreateChild("Rows");
    // Anchored and pivoted at the top edge, so the container grows downwards as SetLeadersSortBy
    // sets its height, and row offsets count down from the first row.
    rowsContainer->Rect().anchorMin = {0, 1};
    rowsContainer->Rect().anchorMax = {1, 1};
    rowsContainer->Rect().pivot = {0.5f, 1};
    rowsContainer->Rect().sizeDelta = {0, 0};
    scrollRect = viewport->AddComponent<ScrollRect>();
    scrollRect->content = &rowsContainer->Rect();
    scrollRect->wheelStep = ROW_HEIGHT;

    // The parent is inactive, so the templates are not drawn themselves; they exist to be cloned.
    Node* templates = content->CreateChild("RowTemplates");
    templates->SetActive(false);
    brightRow = MakeRowTemplate(templates, "BrightRow", UiKit::Hex(0x2c3147));
    darkRow = MakeRowTemplate(templates, "DarkRow", UiKit::Hex(0x222739));
}

// Build has to come first, since the captions are written into widgets it creates. Without a view
// node nothing is built and the widget pointers stay null.
void LeadersView::Init() {
    if (!ViewNode()) return;
    Build();
    UiKit::CaptionOf(LEVEL.button)->text = gameApp->GetI18n("index.game.popup.menu.leaders.level");
    UiKit::CaptionOf(HIGHSCORE.button)->text = gameApp->GetI18n("index.game.popup.menu.leaders.highScore");
    UiKit::CaptionOf(KILLS.button)->text = gameApp->GetI18n("index.game.popup.menu.leaders.headShotsKills");
    headerPlace_->text = gameApp->GetI18n("index.game.popup.menu.leaders.place");
    headerName_->text = gameApp->GetI18n("index.game.popup.menu.leaders.name");
    headerLevel_->text = gameApp->GetI18n("index.game.popup.menu.leaders.level");
    headerHighScore_->text = gameApp->GetI18n("index.game.popup.menu.leaders.highScore");
    headerHeadShotsKills_->text = gameApp->GetI18n("index.game.popup.menu.leaders.headShotsKills");
}

void LeadersView::WillAppear() {
    BasePopupView::WillAppear();
    gameApp->SetAudioState(IGameApp::AudioState::MainMenu);
    gameApp->PlayFeedback(IGameApp::Cue::Swipe);
    SetViewParams(gameApp->GetI18n("index.game.popup.menu.leaders.tab"), true);

    PleaseWaitCapture capture = ShowPleaseWait(LOADING_WAIT_SEC);
    // Stores the reply before sorting, because SetLeadersSortBy reads leadersJson. On the first
    // visit no ordering has been chosen and LEVEL is used; later visits reuse the last one. The
    // wait screen is released after the rows are filled, so the table is ready when it goes.
    auto show = [this, capture](LeadersJson reply) mutable {
        leadersJson = std::move(reply);
        SetLeadersSortBy(currentSortByDescriptor ? *currentSortByDescriptor : LEVEL);
        capture.Release();
    };
    if (gatewayBridgeManager) {
        gatewayBridgeManager->Pub_Leaders(
            [this, capture](const std::string& text) mutable {
                // The request got no usable answer: the wait is released here because show is not
                // called on this path, and the table keeps the lists of the previous reply.
                LOG.Error("Error while getting leaders: " + text);
                gameApp->ReportGatewayCall("/pub/leaders", text);
                capture.Release();
                if (errorGatewayDownView) scenesManager->SetScene(errorGatewayDownView);
            },
            [this, show](std::int32_t code) mutable {
                LOG.Warn("Fail while getting leaders: " + std::to_string(code));
                gameApp->ReportGatewayCall("/pub/leaders", std::to_string(code));
                // A refusal with a code stays on this screen. The empty reply replaces the earlier
                // lists, so the rows are all hidden instead of showing old standings.
                show(LeadersJson{});
            },
            [this, show](LeadersJson reply) mutable {
                gameApp->ReportGatewayCall("/pub/leaders", "1200");
                show(std::move(reply));
            });
    }

    if (input) keysTask_ = scheduler->Post([this] { ScrollWithKeys(); }, 0.0f, 0.0f);
    SlideIn(TWEEN_SUBJECT, canvasGroup_);
}

void LeadersView::WillDisappear() {
    BasePopupView::WillDisappear();
    scheduler->Stop(keysTask_);
    // Clears the handle, so the view does not hold on to a task that has been stopped.
    keysTask_ = {};
    SlideOut(TWEEN_SUBJECT, canvasGroup_);
    if (avatarStorage) avatarStorage->DisposeTemporaries();
}

void LeadersView::LevelClick() {
    gameApp->PlayFeedback(IGameApp::Cue::Click);
    SetLeadersSortBy(LEVEL);
}

void LeadersView::HighscoreClick() {
    gameApp->PlayFeedback(IGameApp::Cue::Click);
    SetLeadersSortBy(HIGHSCORE);
}

void LeadersView::KillsClick() {
    gameApp->PlayFeedback(IGameApp::Cue::Click);
    SetLeadersSortBy(KILLS);
}

// Picks the list by the address of the descriptor, not by its jsonKey. Callers must pass one of
// this view's three members: a copy of KILLS would fall through to the level list.
const std::vector<LeadersJson::Row>& LeadersView::ListOf(const SortByDescriptor& sortBy) const {
    if (&sortBy == &HIGHSCORE) return leadersJson.byHighScore;
    if (&sortBy == &KILLS) return leadersJson.byKillsAndHeadShots;
    return leadersJson.byLevel;
}

void LeadersView::AddRow() {
    // Alternate by the number of rows already made: even count bright, odd dark.
    Node* source = rows_.size() % 2 == 0 ? brightRow : darkRow;
    Node* row = Node::Instantiate(*source, rowsContainer, "Row" + std::to_string(rows_.size()));
    // Uses the count before the push below, so the fourth row, index 3, sits at -168. Rows stay in
    // the order they were made, which means a position set here never needs updating.
    row->Rect().anchoredPosition = {0, -ROW_HEIGHT * static_cast<float>(rows_.size())};
    rows_.push_back(row->GetComponent<LeadersRowView>());
}

void LeadersView::SetLeadersSortBy(const SortByDescriptor& sortBy) {
    // Keeps a pointer, not a copy, for the next visit; the descriptor must live as long as the
    // view, which its own members do.
    currentSortByDescriptor = &sortBy;
    for (const SortByDescriptor* d : {&LEVEL, &HIGHSCORE, &KILLS}) {
        const Color tint = d == &sortBy ? PressedButtonColor : NormalButtonColor;
        if (auto* image = d->button->node().GetComponent<Image>()) {
            // The chosen button fades to half the accent colour and the other two to the full one.
            // The jsonKey suffix gives each button its own tween subject, keeping the three fades
            // apart.
            tweener->Color("leaders_button_" + d->jsonKey, image, tint * UiKit::AccentColor(), 0.2f);
        }
    }

    const auto& list = ListOf(sortBy);
    // Rows are added only when the list outgrows the pool. With 250 entries n is 100; if the next
    // list has 40, rows 0 to 39 are refilled and 40 to 99 are hidden further down.
    const std::size_t n = std::min(MAX_ROWS, list.size());
    while (rows_.size() < n) AddRow();
    for (std::size_t k = 0; k < n; ++k) {
        LeadersRowView* row = rows_[k];
        const LeadersJson::Row& entry = list[k];
        row->Fill(k, entry);
        // Set before the request, so the previous leader's picture does not linger and a picture
        // delivered at once is not overwritten by the guest one.
        row->avatar->sprite = std::const_pointer_cast<Sprite>(guestAvatar);
        if (avatarStorage && !entry.avatarUrl.empty()) {
            Node::Handle handle = row->node().GetHandle();
            const std::string id = entry.id;
            avatarStorage->GetAvatar("leader_" + id, entry.avatarUrl, true,
                                     [handle, row, id](const std::shared_ptr<const Sprite>& sprite) {
                                         // The handle is tested first because row is a plain
                                         // pointer and may be read only while its node exists. The
                                         // id test drops a picture that arrives after a new
                                         // ordering has given the row to another leader.
                                         if (handle && row->leaderId == id) {
                                             row->avatar->sprite = std::const_pointer_cast<Sprite>(sprite);
                                         }
                                     });
        }
        row->node().SetActive(true);
    }
    for (std::size_t k = n; k < rows_.size(); ++k) rows_[k]->node().SetActive(false);
    // The scrollable height counts the visible rows only: 40 entries give 2240, however many
    // hidden rows lie below.
    rowsContainer->Rect().sizeDelta = {0, ROW_HEIGHT * static_cast<float>(n)};
    // Returns to the top, the same position as the Home key, since the old offset means nothing in
    // a new ordering.
    scrollRect->SetNormalizedPosition({0, 1});
}

// Positive steps move towards the end of the table. Several key events handled in one run each
// scroll in turn, so their steps add up.
void LeadersView::ScrollWithKeys() {
    for (const Input::TextEvent& e : input->TextEvents()) {
        if (e.type != Input::TextEventType::Key) continue;
        switch (e.key) {
            case Input::Key::Down: scrollRect->ScrollBy({0, ROW_HEIGHT}); break;
            case Input::Key::Up: scrollRect->ScrollBy({0, -ROW_HEIGHT}); break;
            case Input::Key::PageDown: scrollRect->ScrollBy({0, PageHeight(*scrollRect)}); break;
            case Input::Key::PageUp: scrollRect->ScrollBy({0, -PageHeight(*scrollRect)}); break;
            case Input::Key::Home: scrollRect->SetNormalizedPosition({0, 1}); break;
            case Input::Key::End: scrollRect->SetNormalizedPosition({0, 0}); break;
            default: break;
        }
    }
}

}  // namespace zq
