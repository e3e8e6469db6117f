#pragma once
// One line of the scoreboard: place, nickname and score labels in a row rectangle that the
// table moves down from its top edge.
#include <string>

namespace zq {

class Label;
class Node;
class RectTransform;

class ScoreRow {
public:
    static constexpr float ROW_RECT_HEIGHT = 48.0f;
    static constexpr float PLACE_WIDTH = 34.0f;
    static constexpr float SCORE_WIDTH = 74.0f;

    // A row node named `name` under `table`, as wide as the table.
    ScoreRow(Node& table, const std::string& name, float fontSize);
    ~ScoreRow();
    ScoreRow(const ScoreRow&) = delete;
    ScoreRow& operator=(const ScoreRow&) = delete;

    void SetText(const std::string& place, const std::string& nickname, const std::string& score);
    // The three labels take (r, g, b, alpha); the colour's own a is ignored.
    void SetColor(float alpha, float r, float g, float b, float a);
    void SetPosition(float y);

    Node& GetNode() { return *node_; }
    Label& Place() { return *place_; }
    Label& Nickname() { return *nickname_; }
    Label& Score() { return *score_; }
    float Y() const;

private:
    Node* node_ = nullptr;
    RectTransform* rectTransform_ = nullptr;
    Label* place_ = nullptr;
    Label* nickname_ = nullptr;
    Label* score_ = nullptr;
};

}  // namespace zq
