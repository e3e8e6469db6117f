/*
 * Turns each score snapshot into a stack of rows: header, teams, players, and an extra row for the
 * own worm when its rank lies past the listed players. Rows are reused by index from the top,
 * missing ones are appended and the surplus is dropped from the end, after which the panel is
 * sized to the last row. UpdateFromModel remembers the index of the own row, and RefreshOwnScore
 * uses it to keep that one score current between snapshots. Both do nothing until an engine is
 * set.
 */
#include "render/ScoreTable.h"

#include <cmath>

#include "assets/AssetsManager.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "runtime/ui/ShapeSprites.h"
#include "session/Engine.h"
#include "shell/Localisation.h"
#include "shell/Utils.h"

namespace zq {

ScoreTable::ScoreTable(Node& table, Context context) : table_(&table), context_(std::move(context)) {
    // A soft panel behind the rows, sized to them after each snapshot.
    Node* panel = table_->CreateChild("panel");
    panel->Rect().anchorMin = {0, 1};
    panel->Rect().anchorMax = {1, 1};
    panel->Rect().pivot = {0.5f, 1.0f};
    panel->Rect().sizeDelta = {16, 0};
    panel->Rect().anchoredPosition = {0, 2};
    panel_ = panel->AddComponent<Image>();
    panel_->sprite = ShapeSprites::RoundedPanel(48, 12);
    panel_->type = Image::Type::Sliced;
    // Dark enough that pale worms passing behind do not wash the rows out.
    panel_->color = {0.02f, 0.03f, 0.07f, 0.72f};
    panel_->raycastTarget = false;
    // The first rows are only a starting stock: the next snapshot reuses them and trims those it
    // does not need.
    for (int i = 0; i < INITIAL_ROWS; ++i) AddNewEntry();
}

ScoreTable::~ScoreTable() = default;

// Weighs the channels by perceived brightness. Pure blue gives 0.0722, below 0.3, and becomes
// (0.5, 0.5, 1); pure green gives 0.7152 and is kept. Alpha never changes.
Color ScoreTable::ReadableOnDark(Color c) {
    const float luminance = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
    if (luminance >= 0.3f) return c;
    return {c.r + (1 - c.r) * 0.5f, c.g + (1 - c.g) * 0.5f, c.b + (1 - c.b) * 0.5f, c.a};
}

// The name takes the current row count, and rows are removed only from the end, so names stay
// unique. The returned reference survives growth of the vector, since the rows are held by
// pointer, but not the row's removal.
ScoreRow& ScoreTable::AddNewEntry() {
    entryList_.push_back(std::make_unique<ScoreRow>(*table_, "score_row_" + std::to_string(entryList_.size()), FONT_SIZE));
    return *entryList_.back();
}

ScoreRow& ScoreTable::Row(std::size_t index) {
    while (entryList_.size() <= index) AddNewEntry();
    return *entryList_[index];
}

// Only the engine is checked for null; the assets manager and localisation must be set by the time
// an engine is.
void ScoreTable::UpdateFromModel(const ScoreTableModel& model) {
    if (!context_.engine) return;
    const Engine& engine = *context_.engine;
    const Localisation& i18n = *context_.i18n;
    AssetsResources& resources = context_.assetsManager->GetResources();
    const AssetsRegistry registry = context_.assetsManager->GetAssetsRegistry();
    const bool team2 = engine.GetGameParams().gameMode == GameMode::TEAM2;
    // Without a callback, names are shown.
    const bool showNames = !context_.showPlayerNames || context_.showPlayerNames();
    auto numbered = [](std::int64_t n) { return std::to_string(n); };

    // `used` is both the count of filled rows and the next free index. The own row is forgotten
    // first, so that a stale index cannot send the own score into another player's row.
    std::size_t used = 0;
    ownRow_.reset();
    ScoreRow& header = Row(used++);
    header.SetColor(1, 1, 1, 1, 1);
    header.SetText("", i18n.GetI18n("index.game.leader.top10"),
                   i18n.GetI18n("index.game.leader.online", {std::to_string(engine.GetWormThisRankOf())}));
    header.SetPosition(0);

    // The header takes 20 units, and teams start one 15-unit gap below it. Three teams sit at 35,
    // 55 and 75, and the players then begin at 110; without teams they begin at 35.
    float y = model.teamEntryList.empty() ? static_cast<float>(ROW_HEIGHT) : 35.0f;
    const std::uint8_t ownTeam = engine.GetWormThis().GetConfig().team;
    for (std::size_t i = 0; i < model.teamEntryList.size(); ++i) {
        const auto& team = model.teamEntryList[i];
        const auto& skin = resources.GetTeamSkinById(team.teamId);
        const auto* texts = skin.title.empty() ? nullptr : registry.FindText(skin.title);
        std::string name = texts ? i18n.I18nCustomBundle(*texts) : std::string();
        // The player's own side is named as such.
        if (team.teamId == ownTeam) {
            name = i18n.GetI18n("index.game.leader.yourTeam", {name});
            name.erase(0, name.find_first_not_of(' '));  // a team without a title
        }
        const Color c = ReadableOnDark(skin.worm.primeColor);
        ScoreRow& row = Row(used++);
        row.SetColor(0.8f, c.r, c.g, c.b, c.a);
        row.SetText(numbered(static_cast<std::int64_t>(i + 1)), name, Utils::SpaceSeparatedThousands(team.score));
        row.SetPosition(y);
        y += ROW_HEIGHT;
    }
    if (!model.playerEntryList.empty()) y += SEP_HEIGHT;

    const std::int16_t ownId = engine.GetGameParams().wormThisId;
    const Worm& own = engine.GetWormThis();
    const std::string ownName = Utils::Utf16ToUtf8(own.GetConfig().name);
    const auto& worms = engine.GetWormsDict();
    for (std::size_t i = 0; i < model.playerEntryList.size(); ++i) {
        const auto& entry = model.playerEntryList[i];
        ScoreRow& row = Row(used++);
        // Both ids are compared as unsigned 16-bit values, so -1 and 65535 count as the same worm
        // whatever the sign of either type.
        const bool isOwn = static_cast<std::uint16_t>(entry.wormId) == static_cast<std::uint16_t>(ownId);
        std::string name;
        if (isOwn) {
            name = ownName;
            row.SetColor(1, 1, 1, 1, 1);
            // The own row is set apart by a gap on both sides: if it would fall at 55 it moves to
            // 70, and the next row follows at 105.
            y += SEP_HEIGHT;
        } else if (auto it = worms.find(entry.wormId); it != worms.end()) {
            const WormConfig& cfg = it->second->GetConfig();
            const Color c = ReadableOnDark(team2 ? resources.GetTeamSkinById(cfg.team).worm.primeColor
                                                 : resources.GetWormSkinById(cfg.skin).primeColor);
            row.SetColor(0.8f, c.r, c.g, c.b, c.a);
            name = showNames ? Utils::Utf16ToUtf8(cfg.name) : "---";
        } else {
            // Not introduced to this client: place and score in grey, no name to show.
            row.SetColor(0.8f, 0.5f, 0.5f, 0.5f, 1);
        }
        row.SetText(numbered(static_cast<std::int64_t>(i + 1)), name, Utils::SpaceSeparatedThousands(entry.score));
        // `used` has already moved past this row, hence the minus one.
        if (isOwn) ownRow_ = used - 1;
        row.SetPosition(y);
        y += isOwn ? 35.0f : static_cast<float>(ROW_HEIGHT);
    }

    const std::int32_t rank = engine.GetWormThisRank();
    // With ten listed players and rank 57 the own worm gets an extra row; its score comes from the
    // live worm, not the snapshot, with the fraction cut off.
    if (rank > static_cast<std::int32_t>(model.playerEntryList.size())) {
        ownRow_ = used;
        ScoreRow& row = Row(used++);
        row.SetColor(1, 1, 1, 1, 1);
        row.SetText(numbered(rank), ownName,
                    Utils::SpaceSeparatedThousands(static_cast<std::int64_t>(std::trunc(own.GetScore()))));
        row.SetPosition(y + SEP_HEIGHT);
        y += SEP_HEIGHT + ROW_HEIGHT;
    }
    while (entryList_.size() > used) entryList_.pop_back();

    // The panel covers the rows in use (the last row's text sits in the middle of its 48 units).
    const float last = entryList_.empty() ? 0.0f : entryList_.back()->Y();
    // Rows are 48 units tall but only 20 apart, so they overlap and the panel ends 14 units below
    // the last row's middle: a last row at 110 gives 148.
    panel_->node().Rect().SetSizeWithCurrentAnchors(1, last + ScoreRow::ROW_RECT_HEIGHT / 2 + 14);
}

void ScoreTable::RefreshOwnScore() {
    // Needs a snapshot that placed an own row; the text is assigned only when the formatted score
    // differs, so most unchanged frames leave the label alone.
    if (!ownRow_ || !context_.engine || *ownRow_ >= entryList_.size()) return;
    const auto score = static_cast<std::int64_t>(std::trunc(context_.engine->GetWormThis().GetScore()));
    Label& text = entryList_[*ownRow_]->Score();
    const std::string shown = Utils::SpaceSeparatedThousands(score);
    if (text.text != shown) text.text = shown;
}

}  // namespace zq
