#pragma once
// The scoreboard in the corner of the game view: a header with the player count, the team
// standings (team mode), the leading players, and the player's own row when the player is not
// among them. Rows are made on demand and the surplus destroyed, so the table always holds
// exactly the rows of the latest snapshot.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "render/ScoreRow.h"
#include "runtime/Color.h"
#include "session/IScoreTable.h"

namespace zq {

class AssetsManager;
class Engine;
class Image;
class Localisation;
class Node;

class ScoreTable final : public IScoreTable {
public:
    static constexpr int ROW_HEIGHT = 20;
    static constexpr int SEP_HEIGHT = 15;
    static constexpr int INITIAL_ROWS = 14;
    static constexpr float FONT_SIZE = 15.0f;

    struct Context {
        const Engine* engine = nullptr;
        AssetsManager* assetsManager = nullptr;
        const Localisation* i18n = nullptr;
        // The game view's show-player-names flag.
        std::function<bool()> showPlayerNames;
    };

    // The rows go under `table` (the table's rectangle sets their width).
    ScoreTable(Node& table, Context context);
    ~ScoreTable() override;

    // The engine whose world the rows name (set once it exists).
    void SetEngine(const Engine* engine) { context_.engine = engine; }
    ScoreRow& AddNewEntry();
    void UpdateFromModel(const ScoreTableModel& model) override;
    // Per frame: the player's own row shows the own worm's score as it is now, not as the last
    // snapshot had it, so the board's last score is the round's result.
    void RefreshOwnScore();

    const std::vector<std::unique_ptr<ScoreRow>>& EntryList() const { return entryList_; }
    // A skin colour as text over the dark arena: very dark colours (a black skin) are lifted
    // half-way to white so the name stays legible; others are kept.
    static Color ReadableOnDark(Color c);

private:
    ScoreRow& Row(std::size_t index);

    Node* table_;
    Context context_;
    Image* panel_ = nullptr;
    std::vector<std::unique_ptr<ScoreRow>> entryList_;
    std::optional<std::size_t> ownRow_;
};

}  // namespace zq
