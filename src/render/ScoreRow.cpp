/*
 * Builds one scoreboard line as a row node with three label columns, which the table then fills,
 * tints and moves. The constructor creates all the nodes and leaves the texts empty; the setters
 * write straight into the labels through plain pointers, and the destructor destroys the row node.
 * Positions are handled as distances down from the table's top.
 */
#include "render/ScoreRow.h"

#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"

namespace zq {

namespace {
Label* AddColumn(Node& row, const char* name, float left, float right, Label::Alignment align, float fontSize) {
    Node* n = row.CreateChild(name);
    // Stretched over the row's height, between `left` and `right` from the row's edges.
    n->Rect().anchorMin = {0, 0};
    n->Rect().anchorMax = {1, 1};
    n->Rect().SetOffsetMin({left, 0});
    // Offsets from the right edge are negative inward, so `right` = 80 is stored as -80.
    n->Rect().SetOffsetMax({-right, 0});
    auto* label = n->AddComponent<Label>();
    label->alignment = align;
    label->fontSize = fontSize;
    label->wrap = false;
    label->richText = false;
    label->raycastTarget = false;
    return label;
}
}  // namespace

ScoreRow::ScoreRow(Node& table, const std::string& name, float fontSize) {
    node_ = table.CreateChild(name);
    rectTransform_ = &node_->Rect();
    // Top-anchored across the table; the rectangle is 48 units tall whatever its width.
    rectTransform_->anchorMin = {0, 1};
    rectTransform_->anchorMax = {1, 1};
    rectTransform_->pivot = {0.5f, 1.0f};
    rectTransform_->sizeDelta = {0, 0};
    rectTransform_->SetSizeWithCurrentAnchors(1, ROW_RECT_HEIGHT);
    rectTransform_->anchoredPosition = {0, 0};
    place_ = AddColumn(*node_, "place", 0, 0, Label::Alignment::MIDDLE_RIGHT, fontSize);
    place_->node().Rect().SetOffsetMax({PLACE_WIDTH, 0});
    place_->node().Rect().anchorMax = {0, 1};
    place_->node().Rect().SetOffsetMax({PLACE_WIDTH, 0});
    // Place takes the first 34 units and score the last 74; the name runs from 42 to 80 short of
    // the right edge, 178 units in a table 300 wide.
    nickname_ = AddColumn(*node_, "nickname", PLACE_WIDTH + 8, SCORE_WIDTH + 6, Label::Alignment::MIDDLE_LEFT, fontSize);
    nickname_->ellipsis = true;  // a long name ends in "…" before the score column
    score_ = AddColumn(*node_, "score", 0, 0, Label::Alignment::MIDDLE_RIGHT, fontSize);
    score_->node().Rect().anchorMin = {1, 0};
    score_->node().Rect().SetOffsetMin({-SCORE_WIDTH, 0});
    SetText("", "", "");
}

ScoreRow::~ScoreRow() { Node::Destroy(node_); }

void ScoreRow::SetText(const std::string& place, const std::string& nickname, const std::string& score) {
    place_->text = place;
    nickname_->text = nickname;
    score_->text = score;
}

// Alpha is the first argument here but the last in Color.
void ScoreRow::SetColor(float alpha, float r, float g, float b, float) {
    const Color c{r, g, b, alpha};
    place_->color = c;
    nickname_->color = c;
    score_->color = c;
}

// The anchored position grows upward, so a row 35 units down is stored as -35 and Y() negates it
// back.
void ScoreRow::SetPosition(float y) { rectTransform_->anchoredPosition = {rectTransform_->anchoredPosition.x, -y}; }

float ScoreRow::Y() const { return -rectTransform_->anchoredPosition.y; }

}  // namespace zq
