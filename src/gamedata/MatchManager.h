// The two team managers of the match being prepared or played (home first),
// reached through gMatchManager: where the statistics database's teams, the
// match data's two team sheets and the team managers meet, and the bridge
// through which the match engine's injuries and dismissals reach the teams.
#pragma once

#include "gamedata/TeamManager.h"

#include <cstdint>

// The record of the match engine's player-injured event.
struct PlayerInjuredEvent {
    std::int16_t m_PlayerId;
    std::int32_t m_Side;  // 0 home, 1 away
    std::int32_t m_Injured;
};

// The record that the match engine's incident code hands OnMatchIncident.
struct MatchIncidentEvent {
    std::int16_t m_PlayerId;
    std::int32_t m_Side;  // 0 home, 1 away
    std::int32_t m_Field;
    std::int32_t m_Kind;  // 4, 5 and 9 are dismissals
};

class MatchManager {
public:
    // ---- Set-up
    // Loads both teams' full data into the match data, then resets, binds
    // and prepares both team managers.
    void InitTeams(int homeId, int awayId);
    // The home team manager only: reset, bind, the two flags when true, and
    // its preparation. The second form loads the team's full data first.
    void InitHomeTeam(bool forNextSeasonMatch, bool ignoreAvailability);
    void InitHomeTeam(int teamId, bool forNextSeasonMatch, bool ignoreAvailability);
    // The team's data as the home sheet, examined without availability checks.
    void InitHomeTeamForTransfers(int teamId, bool forNextSeasonMatch, bool ignoreAvailability);
    void InitTeamsForSimulation(int homeId, int awayId);
    // Both from the match data's current sheets, fixing line-ups allowed.
    void InitTeamsFromMatchData();
    // The two-team screens of the front end: both team managers reset
    // without a player list, bound to the match data's home and away
    // sheets, prepared, and their current player lists built.
    void InitTeamsForMenus();
    // The side of a team manager: 0 home, 1 away, -1 for another.
    int GetTeamSide(const TeamManager* teamManager) const { return GetSideIndex(teamManager); }
    // With startMatch the match administration is set up first: a match
    // outside a season as a match without a record (its rules from the
    // match data), a season match reset (its period state alone when its
    // record is played); then both team managers are reset (rebuilt with
    // startMatch).
    void ResetTeams(bool startMatch);

    // ---- Queries of the match engine (away: the away team manager)
    // 0 or 1; -1 for any other object.
    int GetSideIndex(const TeamManager* teamManager) const;
    bool HasPendingTeamChange() const;
    bool HasQueuedSubstitutions() const;
    // Aggregate goals of the side minus the opponent's; 0 for another side.
    int GetGoalLead(int side) const;
    // The address of the player field of a squad entry.
    std::int32_t* GetSquadSlot(bool away, int index);
    // -1 when absent or when the squad entry at that position is sent off.
    int GetLineupPositionOfPlayer(bool away, short id) const;
    short GetPlayerIdAtLineupPosition(bool away, int position) const;
    short GetPenaltyTaker(bool away) const;

    // ---- Events
    // Adds (false) or removes (true) the injury handler on gEventManager.
    void SubscribeMatchEventHandler(bool remove);
    // Kinds 4, 5 and 9 send the player off.
    void OnMatchIncident(const MatchIncidentEvent& event);

    TeamManager& GetTeamManager(int side) { return m_TeamManagers[side == 1 ? 1 : 0]; }
    const TeamManager& GetTeamManager(int side) const { return m_TeamManagers[side == 1 ? 1 : 0]; }

    TeamManager m_TeamManagers[2];
};

extern MatchManager gMatchManager;
