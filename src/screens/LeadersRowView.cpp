/*
 * Writes one leader's data into a table row's labels and repoints those references after the row
 * is cloned.
 */
#include "screens/LeadersRowView.h"

#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "shell/Utils.h"

namespace zq {

void LeadersRowView::Fill(std::size_t index, const LeadersJson::Row& row) {
    leaderId = row.id;
    place->text = std::to_string(index + 1);
    nameText->text = row.username;
    level->text = std::to_string(row.level);
    highScore->text = Utils::SpaceSeparatedThousands(row.highScore);
    headshotsKills->text = Utils::SpaceSeparatedThousands(row.headShots) + " / " + Utils::SpaceSeparatedThousands(row.kills);
}

// Without this step a clone's pointers would still lead to the template's labels, and Fill would
// write there. A new reference field has to be mapped here too.
void LeadersRowView::RemapReferences(const CloneMap& map) {
    place = map.Map(place);
    avatar = map.Map(avatar);
    nameText = map.Map(nameText);
    level = map.Map(level);
    highScore = map.Map(highScore);
    headshotsKills = map.Map(headshotsKills);
}

}  // namespace zq
