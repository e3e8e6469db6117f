#include <map>
#include <set>

#include "SessionFixture.h"
#include "session/SplitMix64.h"

namespace zq::test {
namespace {

class PortionsDictTest : public SessionTest {
protected:
    // Stores a portion under `id` the way the engine does, and checks the dict against `model`.
    void Store(std::int32_t id) {
        Portion& p = engine.StorePortion(id, Portion::SceneName("p"));
        model[id] = &p;
    }
    void ExpectSameAsModel() {
        const PortionsDict& dict = engine.GetPortionsDict();
        ASSERT_EQ(dict.size(), model.size());
        for (const auto& [id, portion] : model) ASSERT_EQ(dict.Find(id), portion) << id;
        std::set<std::int32_t> walked;
        for (const auto& [id, portion] : dict) {
            EXPECT_EQ(model.at(id), portion.get());
            walked.insert(id);
        }
        EXPECT_EQ(walked.size(), model.size());
    }

    std::map<std::int32_t, Portion*> model;
};

// Ids that share low bits, neighbouring grid cells and random ones, stored, replaced and erased
// in a random order through several rehashes: every id stays findable and no removed one is.
TEST_F(PortionsDictTest, AgreesWithAnOrderedMapThroughStoresReplacementsAndErases) {
    PortionsDict& dict = engine.GetPortionsDict();
    SplitMix64 random(7);
    const std::int32_t families[] = {0, 0x10000, 0x40004000, -0x10000};
    for (int round = 0; round < 4000; ++round) {
        const std::uint64_t r = random.Next();
        const auto id = static_cast<std::int32_t>(families[r % 4] +
                                                  static_cast<std::int32_t>((r >> 8) % 600) * ((r >> 20) % 2 ? 1 : 0x10000));
        if ((r >> 32) % 3 != 0 || model.empty()) {
            Store(id);
        } else {
            const std::size_t at = (r >> 40) % dict.size();
            model.erase(dict[at].id);
            dict.EraseAt(at);
        }
        EXPECT_EQ(dict.Find(id) != nullptr, model.count(id) == 1);
        if (round % 97 == 0) ExpectSameAsModel();
    }
    ExpectSameAsModel();
    EXPECT_EQ(dict.Find(0x7FFFFFFF), nullptr);
}

TEST_F(PortionsDictTest, AWalkThatErasesVisitsEveryEntryOnce) {
    for (std::int32_t id = 1; id <= 300; ++id) Store(id * 7919);
    PortionsDict& dict = engine.GetPortionsDict();
    std::multiset<std::int32_t> visited;
    for (std::size_t i = 0; i < dict.size();) {
        const std::int32_t id = dict[i].id;
        visited.insert(id);
        if (id % 3 == 0) {
            dict.EraseAt(i);
            model.erase(id);
        } else {
            ++i;
        }
    }
    EXPECT_EQ(visited.size(), 300u);
    EXPECT_EQ(std::set<std::int32_t>(visited.begin(), visited.end()).size(), 300u);
    ExpectSameAsModel();
}

// Removed and replaced portions are kept and handed out again, so a world of steady size stops
// creating objects.
TEST_F(PortionsDictTest, RemovedAndReplacedPortionsAreReused) {
    std::set<const Portion*> made;
    auto store = [&](std::int32_t id) { return &engine.StorePortion(id, Portion::SceneName("p")); };
    for (std::int32_t id = 0; id < 100; ++id) made.insert(store(id));
    // Each replacement takes the object the previous one let go: one more object in all.
    for (std::int32_t id = 0; id < 100; ++id) made.insert(store(id));
    EXPECT_EQ(made.size(), 101u);
    for (std::int32_t id = 0; id < 50; ++id) made.insert(store(1000 + id));
    EXPECT_EQ(made.size(), 150u);
    engine.Cleanup();
    EXPECT_TRUE(engine.GetPortionsDict().empty());
    std::set<const Portion*> again;
    for (std::int32_t id = 0; id < 150; ++id) again.insert(store(5000 + id));
    EXPECT_EQ(again, made);
    EXPECT_EQ(engine.GetPortionsDict().SpareCount(), 0u);
}

}  // namespace
}  // namespace zq::test
