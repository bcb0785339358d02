#include "gamedata/records/TeamMover.h"

#include "gamedata/records/SeasonAdmin.h"

namespace TeamMover {

void GetLeagueRoundPromotionRuleTeams(std::vector<std::uint16_t>& out, const GroupTables& tables,
                                      const std::set<std::uint16_t>& excluded, const Competition*,
                                      const Competition*, unsigned, const PromotionParams& rule) {
    const int x = rule.m_X, y = rule.m_Y;
    auto eligible = [&](std::uint16_t team) { return team != 0xffff && excluded.count(team) == 0; };
    // The first n eligible teams of a group from position `from`, downwards
    // (step 1) or upwards (step -1).
    auto take = [&](const std::vector<std::uint16_t>& group, int from, int step, int n) {
        for (int i = from; n > 0 && i >= 0 && i < int(group.size()); i += step)
            if (eligible(group[std::size_t(i)])) {
                out.push_back(group[std::size_t(i)]);
                --n;
            }
    };
    auto group = [&](int g) -> const std::vector<std::uint16_t>* {
        return g >= 0 && g < int(tables.size()) ? &tables[std::size_t(g)] : nullptr;
    };
    switch (rule.m_Rule) {
    case 1:
    case 36:
        for (const auto& t : tables) take(t, 0, 1, x);
        break;
    case 2:
        for (const auto& t : tables) take(t, int(t.size()) - 1, -1, x);
        break;
    case 3:
        if (const auto* t = group(y)) take(*t, 0, 1, x);
        break;
    case 4:
        if (const auto* t = group(y)) take(*t, int(t->size()) - 1, -1, x);
        break;
    case 5:
    case 37:
        for (const auto& t : tables) take(t, x, 1, 1);
        break;
    case 6:
        for (const auto& t : tables) take(t, int(t.size()) - 1 - x, -1, 1);
        break;
    case 7:
        if (const auto* t = group(y)) take(*t, x, 1, 1);
        break;
    case 8:
        if (const auto* t = group(y)) take(*t, int(t->size()) - 1 - x, -1, 1);
        break;
    case 9:
        for (const auto& t : tables) take(t, y, 1, x);
        break;
    case 10:
        if (const auto* t = group(0)) take(*t, 0, 1, x);
        break;
    case 12:
        for (const auto& t : tables)
            for (std::uint16_t team : t)
                if (eligible(team) && gpSeason != nullptr && gpSeason->IsHumanTeam(short(team))) out.push_back(team);
        break;
    case 15:
        if (const auto* t = group(0); t != nullptr && !t->empty()) out.push_back(t->front());
        break;
    case 33: {
        // Past the group's end the scan goes on at the top of the next.
        bool found = false;
        for (int g = y, from = x; !found && g <= y + 1 && group(g) != nullptr; ++g, from = 0) {
            const auto& t = *group(g);
            for (int i = from; i < int(t.size()); ++i)
                if (eligible(t[std::size_t(i)])) {
                    out.push_back(t[std::size_t(i)]);
                    found = true;
                    break;
                }
        }
        break;
    }
    default:
        break;
    }
}

}  // namespace TeamMover
