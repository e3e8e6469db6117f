/*
 * Checks the binary game protocol by building messages byte by byte, feeding them to a
 * MessageProcessor and looking at what changed in the Engine and what the views were told. The
 * fixture wires both to a virtual clock, a small minimap texture and one recorder that plays
 * feedback, floating texts and score table. Order matters: parameters come first, since the mode
 * decides the record layout, then a first frame without an own-worm record, then frames that carry
 * one. Many tests cut or distort a message to pin down which records still take effect.
 */
#include <cmath>
#include <limits>
#include <map>

#include "SessionFixture.h"
#include "runtime/gfx/Texture.h"
#include "session/NullFeedbackManager.h"
#include "session/NullFloatingStringRoot.h"
#include "session/NullScoreTable.h"

namespace zq::test {
namespace {

// Records the calls the protocol makes into the views.
struct Recorder : NullFeedbackManager, NullFloatingStringRoot, NullScoreTable {
    // One object serves as three views, so a test finds the calls to all of them in one place.
    // Calls that are not overridden fall through to the null classes.
    void OnGameEat(float volume, bool isThis, const Portion&) override {
        eats.push_back(volume);
        eatenByThis = isThis;
    }
    void OnWormKilled(float volume, bool headshot, float pan) override {
        kills.push_back({volume, headshot});
        killPans.push_back(pan);
    }
    void OnWormDied(float volume, bool isThis, float) override { deaths.push_back({volume, isThis}); }
    void WormKilled(bool headshot) override { floatingKills.push_back(headshot); }
    void WeightChanged(float change) override { gains.push_back(change); }
    // Counts the updates besides keeping the last model, so that a test can show that a bad
    // message caused none.
    void UpdateFromModel(const ScoreTableModel& model) override { lastModel = model; ++tables; }
    std::vector<float> eats;
    bool eatenByThis = false;
    std::vector<std::pair<float, bool>> kills, deaths;
    std::vector<float> killPans;
    std::vector<bool> floatingKills;
    std::vector<float> gains;
    ScoreTableModel lastModel;
    int tables = 0;
};

class ProtocolTest : public ::testing::Test {
protected:
    // Members are built in the order of their declaration and not of this list. The scene takes
    // the addresses of the clock, scheduler, recorder and minimap, so these must stay declared
    // above the engine, and the engine above the processor.
    ProtocolTest() : loop(clock), scheduler(loop), minimap(80, 80), engine(MakeScene()), processor(engine) {
        // The two refer to each other. The processor needs a finished engine, so the link back is
        // set afterwards and before the round is prepared.
        engine.SetMessageProcessor(&processor);
        engine.Prepare();
    }
    Engine::Scene MakeScene() {
        Engine::Scene s;
        s.clock = &clock;
        s.scheduler = &scheduler;
        s.feedbackManager = &rec;
        s.floatingStringRoot = &rec;
        s.scoreTable = &rec;
        s.miniMapTexture = &minimap;
        return s;
    }
    // Pushes and consumes one message; true when it decoded to its end.
    bool Run(const Bytes& b) {
        // Starts as false, so a message for which the callback reports nothing counts as
        // incomplete, as the empty message does.
        bool complete = false;
        processor.SetOnMessageDecoded([&](int, bool c) { complete = c; });
        processor.PushMessage(b.v);
        processor.Consume();
        return complete;
    }
    static Bytes Params(int mode, int ownId) {
        // Message type 0, then the mode, the own id and three floats. The first float is the world
        // radius, 500 in these tests.
        return Bytes{}.u8(0).u8(mode).i16(ownId).f32(500.0f).f32(4000.0f).f32(7000.0f);
    }
    // A frame of eight lists, the ones not given empty (index 0 = create portion); `withOwn`
    // adds a resting own-worm record, which every frame after the first carries.
    static Bytes Frame(std::vector<Bytes> lists, bool withOwn = false) {
        Bytes b;
        // Message type 1 and a 16-bit value, followed by the lists. The ones used here are 0
        // create portion, 2 eat, 3 create worm, 4 delete worm, 5 show, 6 hide and 7 move.
        b.u8(1).i16(100);
        lists.resize(8);
        for (auto& l : lists) {
            if (l.v.empty()) l.u8(0);  // an empty list is a zero count
            b.v.insert(b.v.end(), l.v.begin(), l.v.end());
        }
        // Flags 0, position (0, 0) and no abilities: eight bytes. The processor expects them in
        // each frame but the first after a reset, and a frame without them is then too short.
        if (withOwn) b.raw({0x00}).coord(0).coord(0).u8(0);
        return b;
    }
    static Bytes WormRecord(int id, bool team, const char* name, int teamId = 1) {
        Bytes b;
        // An id, the team byte in team mode only, five 16-bit values and the name. The first of
        // the five is the skin and the last the glasses, so different numbers show up a swapped
        // field.
        b.i16(id);
        if (team) b.u8(teamId);
        return b.i16(3).i16(4).i16(5).i16(6).i16(7).name(name);
    }
    static Bytes Show(int id, float weight, std::vector<std::pair<float, float>> pts) {
        Bytes b;
        // Points go head first. The count is written as a single byte, which works below 128;
        // larger counts take more bytes.
        b.i16(id).f32(weight).u8(static_cast<int>(pts.size()));
        for (auto [x, y] : pts) b.coord(x).coord(y);
        return b;
    }

    VirtualFrameClock clock{1.0 / 60.0};
    FrameLoop loop;
    Scheduler scheduler;
    Recorder rec;
    Texture minimap;
    Engine engine;
    MessageProcessor processor;
};

TEST_F(ProtocolTest, SetGameParams) {
    ASSERT_TRUE(Run(Params(16, 0x1234)));
    // A reference into the engine, so the checks after the second message see the new values
    // without fetching it again.
    const GameParams& p = engine.GetGameParams();
    EXPECT_EQ(p.gameMode, GameMode::TEAM2);
    EXPECT_EQ(p.wormThisId, 0x1234);
    EXPECT_EQ(engine.GetWormThis().GetConfig().id, 0x1234);
    EXPECT_FLOAT_EQ(p.GetWorldRadiusBordered(), 510.0f);
    ASSERT_TRUE(Run(Params(3, 1)));
    EXPECT_EQ(p.gameMode, GameMode::ARENA);  // unknown mode ids are the arena
    // Breaks off after one byte of the first float.
    EXPECT_FALSE(Run(Bytes{}.raw({0, 16, 0, 1, 0x43})));  // truncated
}

TEST_F(ProtocolTest, ShortestFramesAndTheOwnWormRecord) {
    // First frame after Reset: 11 bytes, no own-worm record.
    ASSERT_TRUE(Run(Bytes{}.raw({0x01, 0x00, 0x64, 0, 0, 0, 0, 0, 0, 0, 0})));
    EXPECT_EQ(engine.GetState(), Engine::State::STATE_ONLINE);
    EXPECT_EQ(engine.GetServerFrameSequential(), 0);
    // Later frames: 19 bytes with the own-worm record (flags, x, y, ability count).
    ASSERT_TRUE(Run(Bytes{}.raw({0x01, 0x00, 0x64, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x80, 0, 0, 0x80, 0, 0, 0})));
    // 0x80, 0, 0 is the coordinate 0, so the eight extra bytes are a resting worm at the centre.
    EXPECT_EQ(engine.GetServerFrameSequential(), 1);
    EXPECT_FALSE(Run(Bytes{}.raw({0x01, 0x00, 0x64, 0, 0, 0, 0, 0, 0, 0, 0})));  // now too short
    // The frame counter goes up even for a frame that fails, while the engine's own count moves
    // only with complete ones.
    EXPECT_EQ(processor.FrameCounter(), 3);
    EXPECT_EQ(engine.GetServerFrameSequential(), 1);  // OnFrame not called for it
}

TEST_F(ProtocolTest, RecordSizesInBothModes) {
    for (int mode : {0, 16}) {
        SCOPED_TRACE(mode);
        // Ends the round that is open, so that a new one can be prepared. The frame below is then
        // a first frame again and needs no own-worm record.
        engine.OnGameOver();
        engine.Prepare();
        bool team = mode == 16;
        ASSERT_TRUE(Run(Params(mode, 1)));
        Bytes portion;
        portion.u8(1).i32(0x00010002);
        if (team) portion.u8(2);
        portion.coord(0.3f).u8(81);
        // Less the count byte, a record is 4 bytes of id, 3 of radius and 1 of skin, with one more
        // for the team.
        EXPECT_EQ(portion.v.size() - 1, team ? 9u : 8u);
        Bytes worm = WormRecord(5, team, "Bob");
        // 2 bytes of id, 10 for the five values, 1 for the name's length and 6 for "Bob" in
        // two-byte characters make 19, or 20 with a team.
        EXPECT_EQ(worm.v.size(), team ? 14u + 6 : 13u + 6);
        Bytes worms;
        // The count is appended before end() is evaluated, since the object part of a call comes
        // before its arguments; the iterator is therefore still valid.
        worms.u8(1).v.insert(worms.v.end(), worm.v.begin(), worm.v.end());
        ASSERT_TRUE(Run(Frame({portion, Bytes{}.u8(0), Bytes{}.u8(0), worms})));
        ASSERT_NE(engine.GetPortionsDict().Find(0x00010002), nullptr);
        const Portion& p = *engine.GetPortionsDict().Find(0x00010002);
        EXPECT_EQ(p.GetConfig().team, team ? 2 : 0);
        EXPECT_EQ(p.GetConfig().skin, 81);
        // A coordinate has 24 bits over a span of 20000, which makes steps of about 0.0012. A
        // radius of 0.3 comes back only to within such a step.
        EXPECT_NEAR(p.GetConfig().radius, 0.3f, 0.002f);
        EXPECT_TRUE(p.IsVisible());
        EXPECT_TRUE(p.IsPowerUp());
        // Names hold the id in hex: a portion's without leading zeros, a worm's with at least two
        // digits.
        EXPECT_EQ(p.Name(), "Portion_10002");
        const Worm& w = *engine.GetWormsDict().at(5);
        EXPECT_EQ(w.GetConfig().team, team ? 1 : 0);
        EXPECT_EQ(w.GetConfig().skin, 3);
        EXPECT_EQ(w.GetConfig().glasses, 7);
        EXPECT_EQ(w.GetConfig().name, u"Bob");
        EXPECT_EQ(w.Name(), "Worm_05");
        EXPECT_FALSE(w.IsVisible());  // until a show record
    }
}

TEST_F(ProtocolTest, NamesOfNegativeIds) {
    // The worm's id is sent as the raw bytes FF FE, which is -2 in 16 bits. Each name shows the id
    // at its own width, so the same value gives eight digits for the portion and four for the
    // worm.
    Run(Frame({Bytes{}.u8(1).i32(-2).coord(0.1f).u8(0), {}, {}, Bytes{}.u8(1).raw({0xFF, 0xFE}).i16(0).i16(0).i16(0).i16(0).i16(0).u8(0)}));
    ASSERT_NE(engine.GetPortionsDict().Find(-2), nullptr);
    EXPECT_EQ(engine.GetPortionsDict().Find(-2)->Name(), "Portion_fffffffe");
    EXPECT_EQ(engine.GetWormsDict().at(-2)->Name(), "Worm_fffe");
}

TEST_F(ProtocolTest, TruncationInsideTheFifthListKeepsWhatCameBefore) {
    Run(Params(0, 1));
    Bytes worms = Bytes{}.u8(2);
    for (int id : {5, 6}) {
        Bytes w = WormRecord(id, false, "w");
        worms.v.insert(worms.v.end(), w.v.begin(), w.v.end());
    }
    // delete-worm list announces two records; the second is cut after its id.
    Bytes deletes = Bytes{}.u8(2).i16(5).u8(0).i16(6);
    Bytes msg = Frame({Bytes{}.u8(1).i32(77).coord(0.2f).u8(0), Bytes{}.u8(0), Bytes{}.u8(0), worms});
    msg.v.resize(msg.v.size() - 4);  // drop the empty lists 5..8
    msg.v.insert(msg.v.end(), deletes.v.begin(), deletes.v.end());
    EXPECT_FALSE(Run(msg));
    EXPECT_EQ(engine.GetPortionsDict().size(), 1u);
    EXPECT_EQ(engine.GetWormsDict().size(), 2u);
    // A deleted worm keeps its entry and just loses its alive flag, so both worms are still found.
    EXPECT_FALSE(engine.GetWormsDict().at(5)->alive);
    EXPECT_TRUE(engine.GetWormsDict().at(6)->alive);
    // Records take effect as they are read, but the state change waits for the end of the frame
    // and so does not happen.
    EXPECT_EQ(engine.GetState(), Engine::State::STATE_ESTABLISHMENT);  // no OnFrame
    EXPECT_EQ(processor.FrameCounter(), 1);
}

// A create or eat list cut inside a record: the whole records before the cut take effect and the
// message is reported malformed; the same list whole takes effect entirely.
TEST_F(ProtocolTest, PortionListsCutInsideARecordKeepTheRecordsBefore) {
    Run(Params(0, 1));
    Bytes creates = Bytes{}.u8(3);
    for (std::int64_t id : {0x10001000, 0x20002000, 0x30003000}) creates.i32(id).coord(0.2f).u8(1);
    // An eat record is 4 bytes of portion id and 2 of worm id, so a cut of 1 or 3 bytes always
    // falls inside the second one.
    Bytes eats = Bytes{}.u8(2).i32(0x10001000).i16(1).i32(0x20002000).i16(1);
    for (bool cutEats : {false, true}) {
        for (std::size_t cut : {0, 1, 3}) {  // bytes cut off the end of the list's last record
            SCOPED_TRACE(std::string(cutEats ? "eats" : "creates") + " cut by " + std::to_string(cut));
            // Each round creates the same ids, so leftovers of the last round would hide a missing
            // record.
            engine.GetPortionsDict().Clear();
            Bytes msg;
            msg.u8(1).i16(100);
            // In the rounds that cut the eats, the create list goes in whole.
            msg.v.insert(msg.v.end(), creates.v.begin(), creates.v.end() - (cutEats ? 0 : static_cast<std::ptrdiff_t>(cut)));
            if (cutEats) msg.u8(0).v.insert(msg.v.end(), eats.v.begin(), eats.v.end() - static_cast<std::ptrdiff_t>(cut));
            // The uncut rounds send a complete frame with both lists; the others simply end where
            // the cut falls.
            const bool complete = Run(cut == 0 ? Frame({creates, {}, eats}, true) : msg);
            EXPECT_EQ(complete, cut == 0);
            EXPECT_EQ(engine.GetPortionsDict().size(), !cutEats && cut > 0 ? 2u : 3u);
            const Portion* first = engine.GetPortionsDict().Find(0x10001000);
            const Portion* second = engine.GetPortionsDict().Find(0x20002000);
            ASSERT_TRUE(first && second);
            // The first portion stays alive only if no eat list was reached. The second also
            // survives a cut eat list, because the cut falls in its own record.
            EXPECT_EQ(first->alive, !cutEats && cut > 0);
            EXPECT_EQ(second->alive, cut > 0);
        }
    }
}

TEST_F(ProtocolTest, NegativeCountReadsAsZero) {
    Bytes b;
    // The first four bytes form one count and the seven zeros are the counts of the other lists.
    // The reader must take exactly four, or the rest would be out of step.
    b.u8(1).i16(100).raw({0x80, 0x80, 0x80, 0x80}).raw({0, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(Run(b));
    EXPECT_TRUE(engine.GetPortionsDict().empty());
    EXPECT_EQ(engine.GetState(), Engine::State::STATE_ONLINE);
}

TEST_F(ProtocolTest, ShowWormWithMoreThan200PointsIsMalformed) {
    Run(Params(0, 1));
    Bytes worms = Bytes{}.u8(1);
    Bytes w = WormRecord(9, false, "");
    worms.v.insert(worms.v.end(), w.v.begin(), w.v.end());
    Bytes show;
    // A count holds seven bits per byte, the high bit meaning that more follow: 1 * 128 + 0x49
    // (73) = 201, one above the limit.
    show.u8(1).i16(9).f32(5000.0f).raw({0x81, 0x49});  // 201 points
    for (int i = 0; i < 201; ++i) show.coord(static_cast<float>(i)).coord(0);
    EXPECT_FALSE(Run(Frame({{}, {}, {}, worms, {}, show})));
    const Worm& worm = *engine.GetWormsDict().at(9);
    // The first 200 points are kept, up to x = 199, but the worm is not made visible.
    EXPECT_EQ(worm.GetPointsCount(), 200);
    EXPECT_FALSE(worm.IsVisible());
    EXPECT_NEAR(worm.LastPoints()[199].x, 199.0f, 0.01f);
    // For an unknown worm the same record is just as malformed.
    Bytes unknown;
    unknown.u8(1).i16(99).f32(1.0f).raw({0x81, 0x49});
    EXPECT_FALSE(Run(Frame({{}, {}, {}, {}, {}, unknown})));
}

TEST_F(ProtocolTest, UnknownAndEmptyMessagesAreIgnored) {
    // An unknown type counts as complete although its bytes are left unread; only a message
    // without even a type byte fails.
    EXPECT_TRUE(Run(Bytes{}.raw({6, 1, 2, 3})));
    EXPECT_TRUE(Run(Bytes{}.raw({255})));
    EXPECT_FALSE(Run(Bytes{}));  // nothing to read
    // Type 4 carries an error code as a signed 32-bit number.
    EXPECT_TRUE(Run(Bytes{}.u8(4).i32(-7)));
    EXPECT_EQ(processor.LastErrorCode(), -7);
}

TEST_F(ProtocolTest, AtMostTenMessagesPerFrame) {
    // The numbers 0 to 10 serve as error codes, so the last code tells how far the queue was
    // worked off.
    for (int i = 0; i < 11; ++i) processor.PushMessage(Bytes{}.u8(4).i32(i).v);
    processor.Consume();
    EXPECT_EQ(processor.QueuedCount(), 1u);
    // Code 9 belongs to the tenth message; number 10 waits for the next call.
    EXPECT_EQ(processor.LastErrorCode(), 9);
    processor.Consume();
    EXPECT_EQ(processor.LastErrorCode(), 10);
    processor.PushMessage({4});
    // Reset drops messages that are still waiting, so none of them reaches the next round.
    processor.Reset();
    EXPECT_EQ(processor.QueuedCount(), 0u);
}

TEST(ProtocolValues, Coord24AndPercent) {
    EXPECT_EQ(MessageProcessor::Int24ToFloat32(0x80, 0, 0), 0.0f);
    // Zero is the lower end of the range and 0x800000 its middle. The top value stays one step
    // short of 10000.
    EXPECT_EQ(MessageProcessor::Int24ToFloat32(0, 0, 0), -10000.0f);
    EXPECT_NEAR(MessageProcessor::Int24ToFloat32(0xFF, 0xFF, 0xFF), 9999.9988f, 0.001f);
}

TEST_F(ProtocolTest, MovesStepWormsAndReplaceTheirAbilities) {
    Run(Params(0, 1));
    Bytes worms = Bytes{}.u8(1);
    Bytes w = WormRecord(4, false, "a");
    worms.v.insert(worms.v.end(), w.v.begin(), w.v.end());
    Bytes show = Bytes{}.u8(1);
    Bytes s = Show(4, 0.25f, {{10, 10}, {9, 10}, {8, 10}});
    show.v.insert(show.v.end(), s.v.begin(), s.v.end());
    ASSERT_TRUE(Run(Frame({{}, {}, {}, worms, {}, show})));
    Worm& worm = *engine.GetWormsDict().at(4);
    ASSERT_TRUE(worm.IsVisible());
    // Move with weight, haste and two abilities; percent 150 reads as 1.
    Bytes move = Bytes{}.u8(1).i16(4).u8(3).f32(1.0f).coord(11).coord(10).u8(2).u8(2).u8(150).u8(0).u8(40);
    ASSERT_TRUE(Run(Frame({{}, {}, {}, {}, {}, {}, {}, move}, true)));
    // The new weight makes the worm longer: three points become six within this one move.
    EXPECT_EQ(worm.GetPointsCount(), 6);
    EXPECT_TRUE(worm.IsHaste());
    EXPECT_NEAR(worm.LastPoints()[0].x, 11.0f, 0.002f);
    ASSERT_EQ(worm.GetAbilities().size(), 2u);
    EXPECT_FLOAT_EQ(worm.GetAbilities().at(2).percentDone, 1.0f);
    EXPECT_FLOAT_EQ(worm.GetAbilities().at(0).percentDone, 0.4f);
    // An empty list disables every ability but keeps the entries.
    Bytes still = Bytes{}.u8(1).i16(4).u8(0).coord(11).coord(10).u8(0);
    ASSERT_TRUE(Run(Frame({{}, {}, {}, {}, {}, {}, {}, still}, true)));
    ASSERT_EQ(worm.GetAbilities().size(), 2u);
    for (auto& [type, a] : worm.GetAbilities()) EXPECT_FALSE(a.enabled);
    // A move record for the own id or an unknown worm is read and ignored.
    Bytes ignored = Bytes{}.u8(2).i16(1).u8(2).f32(9.0f).coord(1).coord(1).u8(1).u8(0).u8(1)
                        .i16(77).u8(0).coord(1).coord(1).u8(0);
    ASSERT_TRUE(Run(Frame({{}, {}, {}, {}, {}, {}, {}, ignored}, true)));
}

// Every move of a list ends as the worm's own steps one after another would leave it: worms moved
// twice in one list (growing in between), and the moves before a record cut short.
TEST_F(ProtocolTest, MovesOfOneListEndAsStepsOneAfterAnother) {
    Run(Params(0, 1));
    // A second worm that is not in the engine's dictionary. The test steps it by hand and takes it
    // as the expected result for the decoded one.
    struct Twin {
        std::unique_ptr<Worm> worm;
        int id;
    };
    std::vector<Twin> twins;
    Bytes worms = Bytes{}.u8(6);
    for (int i = 0; i < 6; ++i) {
        Bytes w = WormRecord(10 + i, false, "w");
        worms.v.insert(worms.v.end(), w.v.begin(), w.v.end());
    }
    ASSERT_TRUE(Run(Frame({{}, {}, {}, worms})));
    for (int i = 0; i < 6; ++i) {
        std::vector<std::pair<float, float>> pts;
        for (int j = 0; j < 5; ++j) pts.push_back({-0.3f * static_cast<float>(j), static_cast<float>(i)});
        Bytes show = Bytes{}.u8(1);
        Bytes sh = Show(10 + i, 10.0f, pts);
        show.v.insert(show.v.end(), sh.v.begin(), sh.v.end());
        ASSERT_TRUE(Run(Frame({{}, {}, {}, {}, {}, show}, true)));
        Twin t{engine.CreateWorm("twin", false), 10 + i};
        t.worm->SetWeight(10.0f);
        // The twin is filled from the decoded points and not from the ones above, because the wire
        // rounds coordinates and the comparison is exact.
        const Worm& decoded = *engine.GetWormsDict().at(static_cast<std::int16_t>(10 + i));
        std::size_t k = 0;
        // SetPoints asks the callable for one point after another, hence the counter outside it.
        t.worm->SetPoints([&] { return decoded.LastPoints()[k++]; }, decoded.GetPointsCount());
        twins.push_back(std::move(t));
    }
    struct Move {
        int id;
        float x, y, weight;  // weight 0: none
    };
    auto play = [&](const std::vector<Move>& moves, std::size_t cutAfter) {
        Bytes list = Bytes{}.u8(static_cast<int>(moves.size()));
        for (const Move& m : moves) {
            // Flag 2 announces a weight, so the float is written only together with it.
            list.i16(m.id).u8(m.weight > 0 ? 2 : 0);
            if (m.weight > 0) list.f32(m.weight);
            list.coord(m.x).coord(m.y).u8(0);
        }
        Bytes frame = Frame({{}, {}, {}, {}, {}, {}, {}, list}, true);
        // SIZE_MAX leaves the frame whole; any smaller size cuts it there.
        if (cutAfter < frame.v.size()) frame.v.resize(cutAfter);
        Run(frame);
    };
    // A coordinate as the wire carries it.
    auto wire = [](float c) {
        Bytes b;
        // Encodes and decodes one coordinate, which gives the twins the same rounding as the
        // message.
        b.coord(c);
        return MessageProcessor::Int24ToFloat32(b.v[0], b.v[1], b.v[2]);
    };
    auto stepTwins = [&](const std::vector<Move>& moves) {
        for (const Move& m : moves) {
            Worm& w = *twins[static_cast<std::size_t>(m.id - 10)].worm;
            // The weight is set before the step, as it stands before the position in the record.
            if (m.weight > 0) w.SetWeight(m.weight);
            w.Step(wire(m.x), wire(m.y), false);
        }
    };
    auto expectTwins = [&](const char* what) {
        for (const Twin& t : twins) {
            const Worm& decoded = *engine.GetWormsDict().at(static_cast<std::int16_t>(t.id));
            // Also makes the indexing below valid for both worms.
            ASSERT_EQ(decoded.GetPointsCount(), t.worm->GetPointsCount()) << what << " worm " << t.id;
            for (std::size_t i = 0; i < static_cast<std::size_t>(decoded.GetPointsCount()); ++i) {
                ASSERT_EQ(decoded.PastPoints()[i], t.worm->PastPoints()[i]) << what << " worm " << t.id << " point " << i;
                ASSERT_EQ(decoded.LastPoints()[i], t.worm->LastPoints()[i]) << what << " worm " << t.id << " point " << i;
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        const float f = static_cast<float>(k);
        // Worms 10, 11 and 12 come twice in one list, and 10 gains weight with its second move. A
        // decoder that grouped the moves must still keep their order for each worm.
        const std::vector<Move> moves = {{10, 1 + f, 0, 0}, {11, 1 + f, 1, 0},  {10, 1.5f + f, 0.2f, 30 + f},
                                         {12, 1 + f, 2, 0}, {13, 1 + f, 3, 50}, {11, 1.2f + f, 1, 0},
                                         {14, f, 4, 0},     {15, f, 5, 0},      {12, 1 + f, 2, 0}};  // the last one does not move
        play(moves, SIZE_MAX);
        stepTwins(moves);
        expectTwins("whole list");
    }
    // Cut inside the sixth record: the five before it took effect.
    const std::vector<Move> cut = {{10, 9, 0, 0}, {11, 9, 1, 0}, {12, 9, 2, 60}, {13, 9, 3, 0}, {14, 9, 4, 0}, {15, 9, 5, 0}};
    std::size_t bytes = 3 + 7;  // frame header and the six empty lists before the moves
    // A record is 2 bytes of id, 1 of flags, 4 of weight if any, 6 of position and 1 for the
    // ability count. Four of 10 and one of 14 bytes make 54.
    for (std::size_t i = 0; i < 5; ++i) bytes += 2 + 1 + (cut[i].weight > 0 ? 4 : 0) + 6 + 1;
    // One more byte is the list's count. Four more reach past the sixth record's id and flags into
    // its x, so that move is incomplete.
    play(cut, bytes + 1 + 4);
    stepTwins({cut.begin(), cut.begin() + 5});
    expectTwins("list cut short");
}

// Whatever order the server lists abilities in, the listed ones end up enabled with their
// percent (the last of a repeated type wins) and every other entry disabled.
TEST_F(ProtocolTest, AbilityListsInAnyOrderLeaveExactlyTheListedOnesEnabled) {
    Run(Params(0, 1));
    // The first frame has no own-worm record; sending it here lets each frame in the loop carry
    // one.
    Run(Frame({}));
    struct Case {
        std::vector<std::pair<int, int>> listed;  // type, percent byte
        std::map<int, float> enabled;             // type -> percentDone
    };
    // The cases run on one worm without a reset, so each must also switch off what the one before
    // left enabled.
    const Case cases[] = {
        {{{0, 10}, {2, 20}, {5, 30}}, {{0, 0.1f}, {2, 0.2f}, {5, 0.3f}}},
        {{{5, 40}, {0, 50}}, {{0, 0.5f}, {5, 0.4f}}},
        {{{6, 10}, {2, 60}, {1, 70}}, {{1, 0.7f}, {2, 0.6f}, {6, 0.1f}}},
        {{{3, 10}, {3, 90}}, {{3, 0.9f}}},
        {{}, {}},
        {{{2, 0}, {6, 100}, {0, 5}}, {{0, 0.05f}, {2, 0.0f}, {6, 1.0f}}},
        // As many as the worm has, in order at first and then not.
        {{{0, 10}, {1, 20}, {2, 30}, {5, 40}, {3, 50}, {6, 60}},
         {{0, 0.1f}, {1, 0.2f}, {2, 0.3f}, {3, 0.5f}, {5, 0.4f}, {6, 0.6f}}},
        {{{0, 11}, {1, 21}, {2, 31}, {3, 41}, {5, 51}, {7, 71}},
         {{0, 0.11f}, {1, 0.21f}, {2, 0.31f}, {3, 0.41f}, {5, 0.51f}, {7, 0.71f}}},
        {{{0, 12}, {1, 22}, {2, 32}, {3, 42}, {5, 52}, {6, 62}, {7, 72}},
         {{0, 0.12f}, {1, 0.22f}, {2, 0.32f}, {3, 0.42f}, {5, 0.52f}, {6, 0.62f}, {7, 0.72f}}},
    };
    const AbilitiesDict& abilities = engine.GetWormThis().GetAbilities();
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        Bytes own = Bytes{}
                        .u8(1)
                        .i16(100)
                        .raw({0, 0, 0, 0, 0, 0, 0, 0})
                        .u8(0)
                        .coord(0)
                        .coord(0)
                        .u8(static_cast<int>(cases[c].listed.size()));
        for (auto [type, percent] : cases[c].listed) own.u8(type).u8(percent);
        ASSERT_TRUE(Run(own)) << c;
        std::map<int, float> enabled;
        for (const auto& [type, a] : abilities) {
            // The key and the stored type must agree whichever way an entry was made.
            EXPECT_EQ(a.type, type) << c;
            if (a.enabled) enabled[type] = a.percentDone;
        }
        // Catches an ability left on by mistake. In the eighth case six types are listed and the
        // worm already has six entries, but type 7 is new and type 6 has to go off, so equal
        // counts prove nothing.
        ASSERT_EQ(enabled.size(), cases[c].enabled.size()) << c;
        for (auto [type, percent] : cases[c].enabled) EXPECT_FLOAT_EQ(enabled[type], percent) << c << " type " << type;
    }
    // The types seen over all cases are 0, 1, 2, 3, 5, 6 and 7.
    EXPECT_EQ(abilities.size(), 7u);  // every type seen stays as an entry
}

TEST_F(ProtocolTest, OwnWormMoveRaisesScoreAndViewMultiplier) {
    Run(Params(0, 1));
    Run(Frame({}));
    float before = engine.GetWormThis().GetScore();
    Bytes own;
    // Flags 0x07 announce both floats: the weight 1 and then the view multiplier 20. Position (3,
    // 4) and one ability, type 6 at 50 percent, follow.
    own.u8(1).i16(100).raw({0, 0, 0, 0, 0, 0, 0, 0}).u8(0x07).f32(1.0f).f32(20.0f).coord(3).coord(4).u8(1).u8(6).u8(50);
    ASSERT_TRUE(Run(own));
    EXPECT_FLOAT_EQ(engine.GetViewMultiplier(), 20.0f);
    ASSERT_EQ(rec.gains.size(), 1u);
    // The view is told the change in score and not in weight: weight 1 is worth 50 points, less
    // what the worm had.
    EXPECT_FLOAT_EQ(rec.gains[0], 50.0f - before);
    EXPECT_TRUE(engine.GetWormThis().GetAbilities().at(6).enabled);
}

TEST_F(ProtocolTest, CreateWormWithOwnIdReplacesOwnConfig) {
    Run(Params(0, 3));
    Bytes worms = Bytes{}.u8(1);
    Bytes w = WormRecord(3, false, "Me");
    worms.v.insert(worms.v.end(), w.v.begin(), w.v.end());
    ASSERT_TRUE(Run(Frame({{}, {}, {}, worms})));
    // The own worm lives outside the dictionary, so a record with its id must not add a second
    // worm.
    EXPECT_TRUE(engine.GetWormsDict().empty());
    EXPECT_EQ(engine.GetWormThis().GetConfig().name, u"Me");
    EXPECT_EQ(engine.GetWormThis().GetConfig().skin, 3);
}

TEST_F(ProtocolTest, DeathsKillsAndEating) {
    Run(Params(0, 1));
    Bytes worms = Bytes{}.u8(2);
    for (int id : {4, 5}) {
        Bytes w = WormRecord(id, false, "x");
        worms.v.insert(worms.v.end(), w.v.begin(), w.v.end());
    }
    Bytes shows = Bytes{}.u8(2);
    // The own worm's head is at (0, 0) and that of worm 4 at (3, 0), which sets the distance for
    // the cues below. Worm 5 gets no show record.
    for (auto s : {Show(1, 1, {{0, 0}, {-1, 0}, {-2, 0}}), Show(4, 1, {{3, 0}, {4, 0}, {5, 0}})}) shows.v.insert(shows.v.end(), s.v.begin(), s.v.end());
    Bytes portion = Bytes{}.u8(1).i32(0x80008000).coord(0.2f).u8(1);
    ASSERT_TRUE(Run(Frame({portion, {}, {}, worms, {}, shows})));
    // The own worm (radius 0.26) sees 12.5 * 0.26 + 0 before the first step; fix the radius.
    engine.SetViewMultiplier(12.5f);
    engine.Update();

    // Eat by the own worm: volume 1, the portion glides to the head.
    ASSERT_TRUE(Run(Frame({{}, {}, Bytes{}.u8(1).i32(0x80008000).i16(1)}, true)));
    ASSERT_EQ(rec.eats.size(), 1u);
    EXPECT_EQ(rec.eats[0], 1.0f);
    EXPECT_TRUE(rec.eatenByThis);
    // An eaten portion stays in the dictionary while it glides; only its alive flag is gone.
    ASSERT_NE(engine.GetPortionsDict().Find(static_cast<std::int32_t>(0x80008000)), nullptr);
    const Portion& p = *engine.GetPortionsDict().Find(static_cast<std::int32_t>(0x80008000));
    EXPECT_FALSE(p.alive);
    // The target is a tenth of the portion's radius of 0.2.
    EXPECT_NEAR(p.targetRadius, 0.02f, 0.001f);

    // Worm 5 is invisible: its death only clears alive.
    // Worm 4 is killed by the own worm with a headshot, 3 units away.
    Bytes deaths = Bytes{}.u8(2).i16(5).u8(0).i16(4).u8(3).i16(1);
    ASSERT_TRUE(Run(Frame({{}, {}, {}, {}, deaths}, true)));
    EXPECT_FALSE(engine.GetWormsDict().at(5)->alive);
    EXPECT_FALSE(engine.GetWormsDict().at(4)->alive);
    ASSERT_EQ(rec.kills.size(), 1u);
    EXPECT_TRUE(rec.kills[0].second);
    EXPECT_NEAR(rec.kills[0].first, engine.DistanceVolume(3.0f), 1e-3f);
    // It lay to the right of the head: the cue pans right.
    EXPECT_NEAR(rec.killPans[0], engine.DistancePan({3.0f, 0.0f}), 1e-3f);
    EXPECT_GT(rec.killPans[0], 0.1f);
    ASSERT_EQ(rec.floatingKills.size(), 1u);  // 3 < half the view radius
    // A death with a killer gives the kill cue instead of the death cue, not both.
    EXPECT_TRUE(rec.deaths.empty());

    // The own worm dies: full-volume death cue.
    ASSERT_TRUE(Run(Frame({{}, {}, {}, {}, Bytes{}.u8(1).i16(1).u8(0)}, true)));
    ASSERT_EQ(rec.deaths.size(), 1u);
    EXPECT_EQ(rec.deaths[0], std::make_pair(1.0f, true));
}

// What the result panel is told: kills credited to the own worm, and its own death with the
// worm it ran into (named when known) or, with none named, whether its head was at the border.
TEST_F(ProtocolTest, TheRoundRecordKeepsKillsAndHowTheOwnWormDied) {
    const struct {
        const char* what;
        float headX;
        int flags, killer;
        std::u16string name;
        bool border;
    } cases[] = {
        {"into a known worm", 0, 1, 4, u"Rival", false},
        {"head-on into a known worm", 0, 3, 4, u"Rival", false},
        {"into a worm never introduced", 0, 1, 9, u"", false},
        {"nobody named, head at the border", 499.8f, 0, 0, u"", true},
        {"nobody named, far from the border", 100, 0, 0, u"", false},
    };
    for (const auto& c : cases) {
        // Each case is a round of its own, which starts an empty record.
        engine.Prepare();
        Run(Params(0, 1));
        Bytes worms = Bytes{}.u8(2);
        for (auto w : {WormRecord(4, false, "Rival"), WormRecord(5, false, "Prey")})
            worms.v.insert(worms.v.end(), w.v.begin(), w.v.end());
        Bytes shows = Bytes{}.u8(1);
        // The body trails to the left, so the head is the point nearest to the border.
        Bytes own = Show(1, 1, {{c.headX, 0}, {c.headX - 1, 0}, {c.headX - 2, 0}});
        shows.v.insert(shows.v.end(), own.v.begin(), own.v.end());
        ASSERT_TRUE(Run(Frame({{}, {}, {}, worms, {}, shows})));
        // Worm 5 runs into the own worm (a kill, though never shown); worm 4 dies by itself.
        auto ownAt = [&](Bytes frame) { return frame.raw({0x00}).coord(c.headX).coord(0).u8(0); };
        // Worm 4 is dead before it is named as the killer below, so its name must still be found
        // for a dead worm. Its own death has no killer and adds nothing to the kills.
        ASSERT_TRUE(Run(ownAt(Frame({{}, {}, {}, {}, Bytes{}.u8(2).i16(5).u8(1).i16(1).i16(4).u8(0)}))));
        Bytes death = Bytes{}.u8(1).i16(1).u8(c.flags);
        // The killer's id is in the message only when flag 1 is set.
        if (c.flags & 1) death.i16(c.killer);
        ASSERT_TRUE(Run(ownAt(Frame({{}, {}, {}, {}, death}))));
        const RoundRecord& r = engine.GetRoundRecord();
        EXPECT_EQ(r.kills, 1) << c.what;
        EXPECT_TRUE(r.died) << c.what;
        EXPECT_EQ(r.killerId.has_value(), (c.flags & 1) != 0) << c.what;
        EXPECT_EQ(r.headshot, (c.flags & 2) != 0) << c.what;
        EXPECT_EQ(r.killerName, c.name) << c.what;
        // The world radius is 500, so a head at 499.8 counts as being at the border and one at 100
        // does not.
        EXPECT_EQ(r.DiedAtBorder(500.0f), c.border) << c.what;
        Run(Bytes{}.u8(5));  // game over, so that the next round can be prepared
    }
    engine.Prepare();
    EXPECT_FALSE(engine.GetRoundRecord().died) << "a new round starts a new record";
    EXPECT_EQ(engine.GetRoundRecord().kills, 0);
}

TEST_F(ProtocolTest, HideWormSkipsTheOwnWormAndDeadWorms) {
    Run(Params(0, 1));
    Bytes worms = Bytes{}.u8(1);
    Bytes w = WormRecord(4, false, "x");
    worms.v.insert(worms.v.end(), w.v.begin(), w.v.end());
    Bytes shows = Bytes{}.u8(2);
    for (auto s : {Show(1, 1, {{0, 0}, {1, 0}, {2, 0}}), Show(4, 1, {{3, 0}, {4, 0}, {5, 0}})}) shows.v.insert(shows.v.end(), s.v.begin(), s.v.end());
    // The show list comes before the hide list, so both worms become visible first and the hide
    // record for the own worm then has no effect.
    ASSERT_TRUE(Run(Frame({{}, {}, {}, worms, {}, shows, Bytes{}.u8(2).i16(1).i16(4)})));
    EXPECT_TRUE(engine.GetWormThis().IsVisible());
    EXPECT_FALSE(engine.GetWormsDict().at(4)->IsVisible());
}

TEST_F(ProtocolTest, MiniMapFillsTheDiscBottomRowFirst) {
    int cells = 0;
    // Each offset is the number of cells left out at either end of a row. Row 0 has 34, which
    // leaves 80 - 68 = 12 cells, columns 34 to 45.
    for (int j = 0; j < 80; ++j) cells += 80 - 2 * MessageProcessor::MINI_MAP_OFFSET[static_cast<std::size_t>(j)];
    EXPECT_EQ(cells, 5024);
    EXPECT_EQ(MessageProcessor::MINI_MAP_OFFSET[0], 34);
    EXPECT_EQ(MessageProcessor::MINI_MAP_OFFSET[79], 34);

    // The 5024 cells take one bit each, so the map is 628 bytes. The lowest bit comes first: 0x01
    // sets the first cell of row 0.
    Bytes m = Bytes{}.u8(2).u8(0x01);
    for (int i = 1; i < 627; ++i) m.u8(0);
    m.u8(0x80);  // the very last cell: row 79, column 45
    // A drawn map must raise the texture's version, which is how a change of its pixels shows.
    std::uint64_t version = minimap.Version();
    ASSERT_TRUE(Run(m));
    EXPECT_GT(minimap.Version(), version);
    auto cell = [&](int i, int j) { return minimap.GetPixel(i, 79 - j); };  // texture row 0 is the top
    EXPECT_EQ(cell(34, 0), (Color32{255, 255, 255, 255}));
    // The other seven bits of the first byte are zero. Cells inside the disc are then opaque
    // black, unlike the transparent ones outside.
    for (int i = 35; i <= 41; ++i) EXPECT_EQ(cell(i, 0), (Color32{0, 0, 0, 255}));
    EXPECT_EQ(cell(33, 0), (Color32{0, 0, 0, 0}));  // outside the disc
    EXPECT_EQ(cell(0, 40), (Color32{0, 0, 0, 255}));
    EXPECT_EQ(cell(45, 79), (Color32{255, 255, 255, 255}));

    Texture before(80, 80);
    // Were this single byte drawn, cells 34 to 41 of row 0 would turn white.
    Bytes shortMap = Bytes{}.u8(2).u8(0xFF);
    EXPECT_FALSE(Run(shortMap));
    EXPECT_EQ(cell(34, 0), (Color32{255, 255, 255, 255}));
    EXPECT_EQ(cell(35, 0), (Color32{0, 0, 0, 255}));  // nothing of a short map is drawn
}

TEST_F(ProtocolTest, ScoreBoardInBothModes) {
    Run(Params(0, 1));
    // The number of worms, the own rank and then a count of players with id and score each. Scores
    // lose their fraction towards zero: 1234.9 becomes 1234 and -2.5 becomes -2.
    ASSERT_TRUE(Run(Bytes{}.u8(3).i16(25).i16(3).u8(2).i16(1).f32(1234.9f).i16(-4).f32(-2.5f)));
    EXPECT_EQ(engine.GetWormThisRankOf(), 25);
    EXPECT_EQ(engine.GetWormThisRank(), 3);
    ASSERT_EQ(rec.lastModel.playerEntryList.size(), 2u);
    EXPECT_EQ(rec.lastModel.playerEntryList[0].score, 1234);
    EXPECT_EQ(rec.lastModel.playerEntryList[1].wormId, -4);
    EXPECT_EQ(rec.lastModel.playerEntryList[1].score, -2);
    EXPECT_TRUE(rec.lastModel.teamEntryList.empty());

    Run(Params(16, 1));
    // In team mode a second list follows the players, even when there are none, with one byte for
    // the team id.
    ASSERT_TRUE(Run(Bytes{}.u8(3).i16(2).i16(1).u8(0).u8(2).u8(1).f32(10.0f).u8(2).f32(NAN)));
    ASSERT_EQ(rec.lastModel.teamEntryList.size(), 2u);
    EXPECT_EQ(rec.lastModel.teamEntryList[1].teamId, 2);
    EXPECT_EQ(rec.lastModel.teamEntryList[1].score, 0);  // NaN is no score
    // A team count missing in team mode is a short message; the table is not updated.
    int tables = rec.tables;
    EXPECT_FALSE(Run(Bytes{}.u8(3).i16(2).i16(1).u8(0)));
    EXPECT_EQ(rec.tables, tables);
    ASSERT_TRUE(Run(Bytes{}.u8(3).i16(2).i16(1).u8(1).i16(1).f32(INFINITY).u8(0)));
    // An infinite score does not fit the integer, so it is held at the largest value.
    EXPECT_EQ(rec.lastModel.playerEntryList[0].score, std::numeric_limits<std::int64_t>::max());
}

}  // namespace
}  // namespace zq::test
