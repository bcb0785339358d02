// Promotion and relegation between competitions. For now only the
// selection of a league round's rule: which teams of a set of group tables
// a rule picks. Nothing is moved; the match administration asks it which
// teams a rule would pick from a predicted table.
#pragma once

#include "gamedata/records/CompDesc.h"

#include <cstdint>
#include <set>
#include <vector>

class Competition;

namespace TeamMover {

using GroupTables = std::vector<std::vector<std::uint16_t>>;

// Appends to out the teams the rule's selection code picks from the group
// tables (each a team list, top first); a team in the exclusion set is not
// eligible. The codes that read the target or source competition's own
// lists (16, 18-20, 23-27, 31, 32) select nobody yet.
void GetLeagueRoundPromotionRuleTeams(std::vector<std::uint16_t>& out, const GroupTables& tables,
                                      const std::set<std::uint16_t>& excluded, const Competition* target,
                                      const Competition* source, unsigned round, const PromotionParams& rule);

}  // namespace TeamMover
