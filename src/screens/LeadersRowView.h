#pragma once
// LeadersRowView: one row of the leaders table (place, avatar, name, level, high score, head
// shots / kills). It sits on the row's node, so that cloning a row template clones it with its
// references pointing into the copy.
#include <memory>
#include <string>

#include "account/LeadersJson.h"
#include "runtime/ui/Component.h"

namespace zq {

class Image;
class Label;

class LeadersRowView final : public Component {
public:
    Label* place = nullptr;
    Image* avatar = nullptr;
    Label* nameText = nullptr;
    Label* level = nullptr;
    Label* highScore = nullptr;
    Label* headshotsKills = nullptr;
    // The leader this row shows, so that a late picture for an earlier leader is not shown.
    std::string leaderId;

    // Writes the texts of `row` at `index` (0-based) into the labels.
    void Fill(std::size_t index, const LeadersJson::Row& row);

    std::unique_ptr<Component> Clone() const override { return std::make_unique<LeadersRowView>(*this); }
    void RemapReferences(const CloneMap& map) override;
};

}  // namespace zq
