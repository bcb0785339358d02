// The season administration, as far as the game data reads it: the current
// date, the state and phase words, the human teams and the season's
// competitions. Outside a season gpSeason points at the static season
// gSeason, so it is never null.
#pragma once

#include "gamedata/records/Competition.h"
#include "gamedata/records/Date.h"

#include <cstdint>
#include <vector>

class SeasonAdmin {
public:
    // A player due to retire and his team.
    struct PlayerToRetire {
        short m_PlayerId;
        short m_TeamId;
    };

    const Date& GetCurrentDate() const { return m_CurrentDate; }
    // A season is running: the state words 0 and 6 are outside one.
    bool IsInProgress() const { return m_State != 0 && m_State != 6; }
    // Phases 3 and 4 are the simulation of the season.
    bool IsSimulating() const { return m_Phase == 3 || m_Phase == 4; }
    // The team ids played by people; empty outside a season.
    const std::vector<short>& GetHumanTeamIds() const { return m_HumanTeamIds; }
    // The first of them; -1 outside a season.
    bool IsHumanTeam(short team) const
    {
        for (short id : m_HumanTeamIds) {
            if (id == team) return true;
        }
        return false;
    }
    short GetFirstHumanTeamId() const { return m_HumanTeamIds.empty() ? short(-1) : m_HumanTeamIds.front(); }
    // The competition with that id (255: the first); null when the season
    // holds none.
    const Competition* GetCompetition(unsigned id) const;
    // The human team's main competition; null when there is none.
    const Competition* GetHumansMainCompetition() const { return GetCompetition(m_HumansMainCompetitionId); }
    // Calendar queries of the day cycle; without a running season there is
    // no last day and no human match (2047: none).
    bool IsLastDayOfSeason() const { return false; }
    bool HasUnplayedHumanMatchToday() const { return false; }
    unsigned GetNextHumanMatchId() const { return 2047; }
    // The importance of the round of the next human match, raised with the
    // progress of the season; without a season the default importance.
    int GetNextHumanMatchImportance() const { return 50; }

    // The front end's share of the season: the day's simulated-team counts
    // that the match process packed are unpacked when the front end is
    // built, and the season's heap-held data released before a match. No
    // season keeps either yet.
    void UnpackTeamsPlayedToday() {}
    void PrepareForInGame() {}

    Date m_CurrentDate;
    // 1 in the season mode whose matches end in the season's in-game menu.
    std::uint8_t m_Mode = 0;
    int m_State = 0;
    int m_Phase = 0;
    // Tokens added to the award of a trophy that carries the bonus.
    int m_CustomCompetitionBonus = 0;
    std::vector<short> m_HumanTeamIds;
    // The number of the season in the career, from 0.
    std::uint16_t m_SeasonIndex = 0;
    std::vector<Competition> m_Competitions;
    // No main competition outside a season.
    unsigned m_HumansMainCompetitionId = 0xffff;
};

extern SeasonAdmin gSeason;
extern SeasonAdmin* gpSeason;
