// The season's competitions, as far as the game data reads them: a running
// competition with its description, the description's competition type and
// rounds, each round's type, phase, team count and importance, and the
// league table's order for a team's position.
//
// This first version holds these fields as the season sets them; the reading
// of the description files and the running of rounds come with the season.
#pragma once

#include <cstdint>
#include <vector>

// One round of a competition description.
class RoundDesc {
public:
    std::int32_t m_RoundType = 1;   // 1 league; 2 or 3 knockout
    std::int32_t m_RoundPhase = 13; // the round's name offset (finals and play-offs have their own)
    std::uint16_t m_NumTeams = 0;
    std::uint8_t m_Importance = 50; // weight of the round's matches, a percentage value
};

// A competition description: its id and type and its rounds in order.
class CompDesc {
public:
    // The round at that index; null for an index outside the list.
    const RoundDesc* GetRound(unsigned index) const {
        return index < m_Rounds.size() ? &m_Rounds[index] : nullptr;
    }

    std::uint16_t m_CompetitionId = 255;
    std::int32_t m_CompetitionType = 3;
    std::vector<RoundDesc> m_Rounds;
};

// A running competition of the season: its id, its description, its
// entrants and (league competitions) the current table, top first.
class Competition {
public:
    const CompDesc* GetDesc() const { return &m_Desc; }
    CompDesc* GetDesc() { return &m_Desc; }
    // The entrants, without repeats.
    const std::vector<short>& GetTeamSet() const { return m_Teams; }
    // The 0-based place of the team in the current table; 0 when the team
    // is not there.
    int GetLeaguePosition(short team) const;

    std::uint16_t m_CompetitionId = 255;
    CompDesc m_Desc;
    std::vector<short> m_Teams;
    std::vector<short> m_Table;
};
