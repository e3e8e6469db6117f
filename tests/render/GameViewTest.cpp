// The game view's HUD pieces on an offline engine: the scoreboard layouts, labels, lens,
// minimap marker, ability icons and floating texts.
#include "render/GameView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "assets/AssetsManager.h"
#include "runtime/FrameLoop.h"
#include "runtime/VirtualFrameClock.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "render/ArenaBackground.h"
#include "shell/Localisation.h"
#include "shell/MathUtils.h"
#include "shell/Scheduler.h"
#include "shell/Utils.h"
#include "tests/support/TempDir.h"

namespace zq {
namespace {

// Holds a view and an engine joined without a connection, with the own worm set up as id 7, "me".
// Tests fill the engine's state by hand, then update a HUD piece directly or let frames pass.
class GameViewFixture : public ::testing::Test {
protected:
    // The view must exist first, because it fills in the scene from which the engine is
    // constructed. Attach then gives the view its engine, closing the circle.
    GameViewFixture() {
        // The expected texts, such as "Top 10" and "Headshot!", are English, so the language has
        // to be fixed here.
        i18n_.InitLanguage("en");
        screen_.SetSize(1280, 720);
        screen_.SetDpi(96);
        GameView::Context c;
        c.clock = &clock_;
        c.assetsManager = &assets_;
        c.i18n = &i18n_;
        c.input = &input_;
        c.screen = &screen_;
        view_ = std::make_unique<GameView>(std::move(c));
        Engine::Scene scene;
        scene.clock = &clock_;
        scene.scheduler = &scheduler_;
        view_->InstallInto(scene);
        engine_ = std::make_unique<Engine>(scene);
        view_->Attach(*engine_);
        // The id in the game parameters and the one in the worm's config have to agree: score
        // entries with id 7 are expected to show the name "me".
        engine_->GetGameParams().wormThisId = 7;
        WormConfig own;
        own.id = 7;
        own.name = u"me";
        engine_->GetWormThis().SetConfig(own);
    }

    // Adds a worm under the id, replacing one already stored there. The returned reference belongs
    // to the engine's dictionary and is valid while that entry stays.
    Worm& AddWorm(std::int16_t id, const std::u16string& name, std::uint8_t team = 0) {
        auto& slot = engine_->GetWormsDict()[id];
        slot = engine_->CreateWorm("worm_" + std::to_string(id), false);
        WormConfig cfg;
        cfg.id = id;
        cfg.name = name;
        cfg.team = team;
        slot->SetConfig(cfg);
        return *slot;
    }
    // Ticks the clock and updates the view directly. Neither the frame loop nor the engine's own
    // update runs, so 60 calls mean one second of view time and nothing else.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock_.Tick();
            view_->Update();
        }
    }
    std::vector<float> RowYs() {
        std::vector<float> ys;
        for (const auto& row : view_->GetScoreTable().EntryList()) ys.push_back(row->Y());
        return ys;
    }

    // The directory comes first because the assets manager takes its path, and so it is removed
    // last. The engine is declared after the view and is destroyed before it.
    test::TempDir dir_;
    VirtualFrameClock clock_{1.0 / 60.0};
    FrameLoop loop_{clock_};
    Scheduler scheduler_{loop_};
    AssetsManager assets_{scheduler_, HttpClient(), "http://127.0.0.1:1", dir_.path().string()};
    Localisation i18n_;
    Input input_;
    Screen screen_;
    std::unique_ptr<GameView> view_;
    std::unique_ptr<Engine> engine_;
};

// Scores fall by 100 per place: with the default, third place has 5000 - 300 = 4700. Other players
// get ids from 101, matching the worms the layout test adds. An ownPlace of 0 matches no place,
// since counting starts at 1, and leaves the own worm out.
ScoreTableModel Players(int count, std::int16_t ownId, int ownPlace, std::int64_t firstScore = 5000) {
    ScoreTableModel m;
    for (int i = 1; i <= count; ++i) {
        const std::int16_t id = i == ownPlace ? ownId : static_cast<std::int16_t>(100 + i);
        m.playerEntryList.push_back({id, firstScore - 100 * i});
    }
    return m;
}

// The cases run in sequence on one table and one engine, so rank, mode and weight carry over
// unless a case sets them again. Before the first update the list holds 14 rows; afterwards it
// holds just those laid out: 11, 12, 13 and 2.
TEST_F(GameViewFixture, ScoreboardLayouts) {
    for (int i = 1; i <= 11; ++i) AddWorm(static_cast<std::int16_t>(100 + i), u"w" + std::u16string(1, u'a' + i));
    ScoreTable& table = view_->GetScoreTable();
    EXPECT_EQ(table.EntryList().size(), 14u);

    // Ranked 3rd of ten: the own row gets 15 units around it.
    engine_->SetWormThisRank(3);
    engine_->SetWormThisRankOf(40);
    table.UpdateFromModel(Players(10, 7, 3));
    // The header is at 0, players start at 35 and rows step by 20. The own row comes 20 + 15 after
    // its predecessor, 55 to 90, and the next one the same distance later, at 125. From there the
    // step is 20 again, up to 245.
    EXPECT_EQ(RowYs(), (std::vector<float>{0, 35, 55, 90, 125, 145, 165, 185, 205, 225, 245}));
    EXPECT_EQ(table.EntryList()[0]->Nickname().text, "Top 10");
    EXPECT_EQ(table.EntryList()[0]->Score().text, "(40 online)");
    EXPECT_EQ(table.EntryList()[3]->Nickname().text, "me");
    EXPECT_EQ(table.EntryList()[3]->Place().text, "3");
    EXPECT_EQ(table.EntryList()[3]->Score().text, "4 700");
    EXPECT_FLOAT_EQ(table.EntryList()[3]->Nickname().color.a, 1.0f);
    EXPECT_FLOAT_EQ(table.EntryList()[1]->Nickname().color.a, 0.8f);

    // Ranked 25th: an extra own row after the ten leaders.
    engine_->SetWormThisRank(25);
    engine_->GetWormThis().SetWeight(1234567.0f);
    table.UpdateFromModel(Players(10, 7, 0));
    const auto ys = RowYs();
    ASSERT_EQ(ys.size(), 12u);
    EXPECT_FLOAT_EQ(ys[1], 35);
    EXPECT_FLOAT_EQ(ys[10], 215);
    EXPECT_FLOAT_EQ(ys[11], 250);
    EXPECT_EQ(table.EntryList()[11]->Place().text, "25");
    EXPECT_EQ(table.EntryList()[11]->Nickname().text, "me");

    // Team mode: two team rows, players from 90.
    engine_->GetGameParams().gameMode = GameMode::TEAM2;
    ScoreTableModel teams = Players(10, 7, 0);
    teams.teamEntryList = {{1, 1234567}, {2, 999}};
    // Rank 0 means no extra own row. The list is then one header, two teams at 35 and 55, and ten
    // players from 55 + 20 + 15 = 90 to 270, which makes 13 rows.
    engine_->SetWormThisRank(0);
    table.UpdateFromModel(teams);
    EXPECT_EQ(RowYs(), (std::vector<float>{0, 35, 55, 90, 110, 130, 150, 170, 190, 210, 230, 250, 270}));
    EXPECT_EQ(table.EntryList()[1]->Score().text, "1 234 567");
    EXPECT_EQ(table.EntryList()[1]->Place().text, "1");
    EXPECT_EQ(table.EntryList()[2]->Place().text, "2");

    // Nobody listed: the header and the own row at 35.
    engine_->GetGameParams().gameMode = GameMode::ARENA;
    engine_->SetWormThisRank(4);
    table.UpdateFromModel(ScoreTableModel{});
    EXPECT_EQ(RowYs(), (std::vector<float>{0, 35}));
}

TEST_F(GameViewFixture, ScoreboardNamesUnknownAndHiddenPlayers) {
    AddWorm(101, u"Alice");
    ScoreTableModel m;
    m.playerEntryList = {{101, 10}, {555, 9}};
    engine_->SetWormThisRank(0);
    view_->UpdateParams(engine_->GetGameParams(), true);
    view_->GetScoreTable().UpdateFromModel(m);
    const auto& rows = view_->GetScoreTable().EntryList();
    EXPECT_EQ(rows[1]->Nickname().text, "Alice");
    // A worm this client was never told of: place and score in grey, no name cell.
    EXPECT_EQ(rows[2]->Nickname().text, "");
    EXPECT_EQ(rows[2]->Place().text, "2");
    EXPECT_EQ(rows[2]->Score().text, "9");
    EXPECT_FLOAT_EQ(rows[2]->Score().color.r, 0.5f);
    EXPECT_FLOAT_EQ(rows[2]->Place().color.g, 0.5f);
    view_->UpdateParams(engine_->GetGameParams(), false);
    view_->GetScoreTable().UpdateFromModel(m);
    EXPECT_EQ(rows[1]->Nickname().text, "---");
}

// In a team round the player's own team row says so, every worm row has a colour that reads
// on the dark panel, and the own row shows the own worm's score as it grows between snapshots.
TEST_F(GameViewFixture, ScoreboardNamesTheOwnTeamLightensDarkRowsAndKeepsTheOwnScoreLive) {
    engine_->GetGameParams().gameMode = GameMode::TEAM2;
    WormConfig own = engine_->GetWormThis().GetConfig();
    own.team = 2;
    engine_->GetWormThis().SetConfig(own);
    AddWorm(101, u"Mate", 2);
    ScoreTableModel m;
    m.playerEntryList = {{101, 500}, {7, 400}};
    m.teamEntryList = {{1, 900}, {2, 800}};
    engine_->SetWormThisRank(2);
    ScoreTable& table = view_->GetScoreTable();
    table.UpdateFromModel(m);
    const auto& rows = table.EntryList();
    EXPECT_EQ(rows[1]->Nickname().text.find("(you)"), std::string::npos);
    EXPECT_NE(rows[2]->Nickname().text.find("(you)"), std::string::npos) << rows[2]->Nickname().text;
    const Color mate = rows[3]->Nickname().color;
    EXPECT_GE(0.2126f * mate.r + 0.7152f * mate.g + 0.0722f * mate.b, 0.3f) << "a dark team colour is lightened";
    EXPECT_TRUE(rows[3]->Nickname().ellipsis) << "a long name is cut before its score";

    view_->Init();
    engine_->GetWormThis().SetWeight(20.0f);
    Frames(1);
    EXPECT_EQ(rows[4]->Nickname().text, "me");
    EXPECT_EQ(rows[4]->Score().text,
              Utils::SpaceSeparatedThousands(static_cast<std::int64_t>(engine_->GetWormThis().GetScore())));
    engine_->GetGameParams().gameMode = GameMode::ARENA;
}

TEST_F(GameViewFixture, LabelsNameTheirWormsAndKeepTheirOpacity) {
    // Names are hidden for this test, yet the own label further down still shows "me": hiding
    // applies to other worms' labels.
    view_->UpdateParams(engine_->GetGameParams(), false);
    WormConfig other;
    other.id = 12;
    other.name = u"Bob";
    auto label = view_->CreateWormLabel(other);
    auto& l = dynamic_cast<WormLabel&>(*label);
    EXPECT_EQ(l.Text().text, "---");
    EXPECT_EQ(l.GetNode().name, "nick_12");
    EXPECT_FLOAT_EQ(l.Text().fontSize, 15.0f);
    l.SetOpacity(1.0f);
    EXPECT_FLOAT_EQ(l.GetColor().a, 0.8f);
    // The tint brings an alpha of 0, but the label keeps its 0.8. Colour and opacity are set
    // separately, so recolouring must not make a label vanish.
    l.SetTint(0.1f, 0.2f, 0.3f, 0.0f);
    EXPECT_FLOAT_EQ(l.GetColor().a, 0.8f);
    EXPECT_FLOAT_EQ(l.Text().color.b, 0.3f);

    WormConfig own = engine_->GetWormThis().GetConfig();
    auto ownLabel = view_->CreateWormLabel(own);
    auto& o = dynamic_cast<WormLabel&>(*ownLabel);
    EXPECT_TRUE(o.IsWormThis());
    EXPECT_EQ(o.Text().text, "me");
    o.SetOpacity(1.0f);
    EXPECT_FLOAT_EQ(o.GetColor().a, 0.5f);
    // The node is fetched before the reset because the label cannot be asked afterwards.
    // Destroying a label has to take its node out of the scene as well.
    Node* node = &o.GetNode();
    ownLabel.reset();
    EXPECT_TRUE(node->IsDestroyed());
}

TEST_F(GameViewFixture, NothingMovesBeforeInitThenLensAndMarkerFollowTheWorm) {
    const Rect before = engine_->GetViewBorder();
    Frames(5);
    EXPECT_EQ(engine_->GetViewBorder(), before);

    view_->Init();
    Worm& own = engine_->GetWormThis();
    const float radius = engine_->GetGameParams().worldRadius;
    // Puts every point of the worm at one spot given as fractions of the world radius. The marker
    // offset is that fraction times 60: 0.5 gives 30 and -0.25 gives -15, whatever the radius.
    own.SetPoints([&] { return Vector2{radius / 2, -radius / 4}; }, own.GetPointsCount());
    Frames(1);
    EXPECT_NE(engine_->GetViewBorder(), before);
    EXPECT_NEAR(view_->WormThisMapPoint().Rect().anchoredPosition.x, 30.0f, 1e-3);
    EXPECT_NEAR(view_->WormThisMapPoint().Rect().anchoredPosition.y, -15.0f, 1e-3);

    Node* lens = view_->GameUIRoot().Find("lens");
    EXPECT_FALSE(lens->ActiveSelf());
    Ability zoom(Ability::ZOOM_TYPE);
    zoom.enabled = true;
    own.GetAbilities()[Ability::ZOOM_TYPE] = zoom;
    Frames(600);  // ten seconds: the lens eases toward 0.1
    // Each frame closes 1/60 of the remaining gap to 0.1. After 600 frames the gap left is
    // (59/60)^600, about 0.00004 of the start, so the alpha is practically at its target.
    EXPECT_NEAR(view_->LensAlpha(), 0.1f * (1 - std::pow(1 - 1.0f / 60, 600)), 1e-3);
    EXPECT_TRUE(lens->ActiveSelf());
    own.GetAbilities()[Ability::ZOOM_TYPE].enabled = false;
    // Fading out follows the same easing: (59/60)^60 is about 0.36, so one second leaves roughly
    // 0.036, under the 0.04 limit.
    Frames(60);
    EXPECT_LT(view_->LensAlpha(), 0.1f * 0.4f);
}

// Each round's parameters pick the board for its mode, and the round opens at the playing
// zoom once the own worm is there, not at the wider starting scale.
TEST_F(GameViewFixture, RoundParamsPickTheBoardAndTheFirstFramesUseThePlayingZoom) {
    view_->Init();
    for (GameMode mode : {GameMode::TEAM2, GameMode::ARENA}) {
        engine_->GetGameParams().gameMode = mode;
        view_->UpdateParams(engine_->GetGameParams(), true);
        EXPECT_EQ(view_->Background().GetSprite(),
                  mode == GameMode::TEAM2 ? ArenaBackground::Sprite::TEAM2 : ArenaBackground::Sprite::ARENA);
    }
    EXPECT_FLOAT_EQ(view_->RelativeCanvasScale(), WorldView::INITIAL_RELATIVE_CANVAS_SCALE);
    Worm& own = engine_->GetWormThis();
    own.SetWeight(4.0f);
    own.SetVisible(true);
    engine_->Update();
    Frames(1);
    EXPECT_NEAR(view_->RelativeCanvasScale(), engine_->GetViewRadius(), 1e-4);
}

TEST_F(GameViewFixture, AbilityIconsFollowTheOwnWormAndPulseAsTheyRunOut) {
    AbilitiesRoot& icons = view_->GetAbilitiesRoot();
    AbilitiesDict abilities;
    abilities[Ability::X2_TYPE] = Ability(Ability::X2_TYPE);
    abilities[Ability::X2_TYPE].enabled = true;
    abilities[Ability::X2_TYPE].percentDone = 1.0f;
    abilities[Ability::X5_TYPE] = Ability(Ability::X5_TYPE);  // disabled: no icon
    abilities[Ability::SPAWN_GRACE_TYPE] = Ability(Ability::SPAWN_GRACE_TYPE);  // shown on the worm, not as an icon
    abilities[Ability::SPAWN_GRACE_TYPE].enabled = true;
    icons.UpdateFrom(abilities);
    ASSERT_EQ(icons.EntryDict().size(), 1u);
    EXPECT_EQ(icons.EntryDict().at(Ability::X2_TYPE).image->node().name, "ability_3");
    EXPECT_FLOAT_EQ(AbilitiesRoot::IconAlpha(1.0f, 0.0f), 1.0f);
    EXPECT_NEAR(AbilitiesRoot::IconAlpha(1.0f, 0.8f), 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(AbilitiesRoot::IconAlpha(0.0f, 0.8f), 1.0f);
    abilities.erase(Ability::X2_TYPE);
    icons.UpdateFrom(abilities);
    EXPECT_TRUE(icons.EntryDict().empty());
}

TEST_F(GameViewFixture, FloatingTextsAccumulateRiseAndFade) {
    FloatingStringRoot& texts = view_->GetFloatingStringRoot();
    // Ten gains of 0.25 add up to 2.5. Whole units become two "+1" texts and the remaining 0.5
    // waits in the accumulator for later gains. These values are exact in binary, so no rounding
    // blurs the count.
    for (int i = 0; i < 10; ++i) texts.WeightChanged(0.25f);
    ASSERT_EQ(texts.EntryList().size(), 2u);
    EXPECT_FLOAT_EQ(texts.Acc(), 0.5f);
    EXPECT_EQ(texts.EntryList()[0].text->text, "+1");

    const struct {
        float s;
        Color c;
    } colours[] = {
        {1, {1, 1, 1, 1}}, {30, {0.96f, 0.82f, 0, 1}}, {165, {0.945f, 0.58f, 0.125f, 1}}, {1000, {0.98f, 0, 0.98f, 1}}};
    for (const auto& c : colours) {
        const Color got = FloatingStringRoot::ScoreColor(c.s);
        EXPECT_NEAR(got.r, c.c.r, 1e-4) << c.s;
        EXPECT_NEAR(got.g, c.c.g, 1e-4) << c.s;
        EXPECT_NEAR(got.b, c.c.b, 1e-4) << c.s;
    }

    texts.WormKilled(true);
    const auto& kill = texts.EntryList().back();
    EXPECT_EQ(kill.text->text, "Headshot!");
    EXPECT_FLOAT_EQ(kill.xParam, 0.5f);
    // Frames do not move anything until Init has run, so the kill text's age starts counting with
    // the next frame. An xParam of 0.5 is the middle of the screen, hence the anchored x of 0.
    view_->Init();
    Frames(1);
    EXPECT_FLOAT_EQ(texts.EntryList().back().root->Rect().anchoredPosition.x, 0.0f);
    // A kill text lives 1 / (0.5 * 0.7) s, about 2.86 s, rising half the screen.
    Frames(120);
    // Entries leave the list as they expire, so the last one is looked up again instead of reusing
    // the earlier reference. By now 121 frames have passed, and 121 / 60 * 0.35 is about 0.706.
    const auto& rising = texts.EntryList().back();
    EXPECT_NEAR(rising.yParam, 121.0f / 60 * 0.35f, 1e-3);
    EXPECT_GT(rising.root->Rect().anchoredPosition.y, 0.0f);
    // The total is now 181 frames, past the roughly 171 at which yParam reaches 1. The older "+1"
    // texts must be gone by then too.
    Frames(60);
    EXPECT_TRUE(texts.EntryList().empty());
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// Black is raised to 0.5 per channel while its alpha stays 1. Gold is bright enough already, so
// its green must come back unchanged at 0.82.
TEST(ScoreTableColours, DarkSkinsAreLiftedForLegibility) {
    const Color black = ScoreTable::ReadableOnDark({0, 0, 0, 1});
    EXPECT_FLOAT_EQ(black.r, 0.5f);
    EXPECT_FLOAT_EQ(black.a, 1.0f);
    const Color gold = ScoreTable::ReadableOnDark({0.96f, 0.82f, 0, 1});
    EXPECT_FLOAT_EQ(gold.g, 0.82f);
}

}  // namespace
}  // namespace zq
