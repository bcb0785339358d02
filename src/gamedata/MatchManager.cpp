/*
 * Binds gMatchData's two team sheets to the pair of team managers and prepares them for a match, a
 * simulation, transfers or the menus. The set-up methods that take team ids first load the sheets
 * from gStatsDatabase, then call SetTeam, then a Prepare method that works on the bound sheet.
 * Index 0 is home and 1 is away throughout, and the queries turn a side or an away flag into that
 * index. Injuries arrive through a handler on gEventManager and dismissals through a direct call
 * to OnMatchIncident; both end in the team manager of the side concerned.
 */
#include "gamedata/MatchManager.h"
#include "gamedata/SheetLookups.h"

#include "gamedata/records/Match.h"
#include "gamedata/records/SeasonAdmin.h"
#include "foundation/StorableHandlerMaker.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/StatsDatabase.h"
#include "foundation/EventManager.h"
#include "foundation/HandlerList.h"

MatchManager gMatchManager;

namespace {

void OnInjuryEvent(const void* event) {
    const PlayerInjuredEvent* e = static_cast<const PlayerInjuredEvent*>(event);
    // The side is checked here because it indexes the two-element m_TeamManagers array on the next
    // line. A record with m_Injured at 0 is ignored.
    if (e == nullptr || e->m_Injured == 0 || (e->m_Side != 0 && e->m_Side != 1)) return;
    gMatchManager.m_TeamManagers[e->m_Side].OnPlayerInjured(e->m_PlayerId);
}

// The null test must stay first: gpSeason may be null, and the && then skips the call through it.
bool InSeason() { return gpSeason != nullptr && gpSeason->IsInProgress(); }

}  // namespace

void MatchManager::InitTeams(int homeId, int awayId) {
    gStatsDatabase.LoadHomeTeamFullData(short(homeId));
    gStatsDatabase.LoadAwayTeamFullData(short(awayId));
    m_TeamManagers[0].SetTeam(&gMatchData.m_HomeTeam);
    m_TeamManagers[1].SetTeam(&gMatchData.m_AwayTeam);
    m_TeamManagers[0].PrepareForMatch(false);
    m_TeamManagers[1].PrepareForMatch(false);
}

void MatchManager::InitHomeTeam(bool forNextSeasonMatch, bool ignoreAvailability) {
    TeamManager& home = m_TeamManagers[0];
    home.SetTeam(&gMatchData.m_HomeTeam);
    // The flags are only ever raised here: passing false leaves whatever value the team manager
    // holds after SetTeam. They go in before PrepareForMatch so that they are in place while it
    // runs.
    if (forNextSeasonMatch) home.m_ForNextSeasonMatch = 1;
    if (ignoreAvailability) home.m_IgnoreAvailability = 1;
    home.PrepareForMatch(false);
}

void MatchManager::InitHomeTeam(int teamId, bool forNextSeasonMatch, bool ignoreAvailability) {
    gStatsDatabase.LoadHomeTeamFullData(short(teamId));
    InitHomeTeam(forNextSeasonMatch, ignoreAvailability);
}

void MatchManager::InitHomeTeamForTransfers(int teamId, bool forNextSeasonMatch, bool ignoreAvailability) {
    // The load replaces the home sheet in gMatchData, so the team that was there before is gone
    // after this call.
    gStatsDatabase.LoadHomeTeamData(short(teamId));
    TeamManager& home = m_TeamManagers[0];
    home.SetTeam(&gMatchData.m_HomeTeam);
    if (forNextSeasonMatch) home.m_ForNextSeasonMatch = 1;
    if (ignoreAvailability) home.m_IgnoreAvailability = 1;
    home.PrepareForTransfers();
}

void MatchManager::InitTeamsForSimulation(int homeId, int awayId) {
    gStatsDatabase.LoadHomeTeamData(short(homeId));
    gStatsDatabase.LoadAwayTeamData(short(awayId));
    m_TeamManagers[0].SetTeam(&gMatchData.m_HomeTeam);
    m_TeamManagers[1].SetTeam(&gMatchData.m_AwayTeam);
    m_TeamManagers[0].PrepareForSimulation();
    m_TeamManagers[1].PrepareForSimulation();
}

void MatchManager::InitTeamsFromMatchData() {
    m_TeamManagers[0].SetTeam(&gMatchData.m_HomeTeam);
    m_TeamManagers[1].SetTeam(&gMatchData.m_AwayTeam);
    // Nothing is loaded here, so both sheets must already hold their teams.
    m_TeamManagers[0].PrepareForMatch(true);
    m_TeamManagers[1].PrepareForMatch(true);
}

void MatchManager::InitTeamsForMenus() {
    for (int side = 0; side < 2; ++side) {
        TeamManager& team = m_TeamManagers[side];
        team.Reset(false);
        team.SetTeam(side == 0 ? &gMatchData.m_HomeTeam : &gMatchData.m_AwayTeam);
        team.PrepareForMatch(true);
        team.InitialiseCurrentPlayerList(true);
    }
}

// Zero-initialised, which is not the cleared state: ClearSheetLookups writes -1 into the slots and
// both halves of the squad pairs, so it has to run before an unused entry reads as -1.
SheetLookupTable gSheetLookups[2] = {};

void ClearSheetLookups() {
    for (SheetLookupTable& table : gSheetLookups) {
        for (std::int16_t& slot : table.m_Slots) slot = -1;
        for (auto& entry : table.m_Squad) entry[0] = entry[1] = -1;
    }
}

void MatchManager::ResetTeams(bool startMatch) {
    if (startMatch) {
        // Both conditions are needed for a season match: a season in progress and a match id. A
        // friendly played while a season is running has kNoMatch and so takes this first branch.
        if (!InSeason() || gMatchAdmin.m_MatchId == Match::kNoMatch) {
            // A match outside a season: its rules from the match data, and a
            // fresh match record.
            gMatchAdmin.InitialiseForMatch(Match::kNoMatch);
        } else {
            const Match* match = gAllMatches.Get(gMatchAdmin.m_MatchId);
            // A played match keeps its match record and only its period state is reset. A null
            // match, an id that gAllMatches cannot resolve, falls to the full record reset.
            if (match != nullptr && match->IsPlayed())
                gMatchAdmin.ResetPeriodState();
            else
                gMatchAdmin.ResetMatchRecord();
        }
    }
    // The team managers come after the match administration, so a rebuild with startMatch finds it
    // already set up. With startMatch false the administration is left untouched.
    m_TeamManagers[0].Reset(startMatch);
    m_TeamManagers[1].Reset(startMatch);
}

// Compares addresses, not contents, so a copy of one of the two team managers gives -1.
int MatchManager::GetSideIndex(const TeamManager* teamManager) const {
    if (teamManager == &m_TeamManagers[0]) return 0;
    if (teamManager == &m_TeamManagers[1]) return 1;
    return -1;
}

bool MatchManager::HasPendingTeamChange() const {
    return m_TeamManagers[0].HasLineupChanged() || m_TeamManagers[1].HasLineupChanged();
}

bool MatchManager::HasQueuedSubstitutions() const {
    return m_TeamManagers[0].GetPendingCount() != 0 || m_TeamManagers[1].GetPendingCount() != 0;
}

int MatchManager::GetGoalLead(int side) const {
    int home = 0, away = 0, homeAway = 0, awayAway = 0;
    gMatchAdmin.GetAggregateScores(home, away, homeAway, awayAway);
    // With aggregate scores of 3 and 1, side 0 gets 2 and side 1 gets -2.
    if (side == 0) return home - away;
    if (side == 1) return away - home;
    return 0;
}

// The pointer leads into the live squad entry, so writing through it changes the squad itself. It
// is null when the team manager has no entry at that index.
std::int32_t* MatchManager::GetSquadSlot(bool away, int index) {
    TeamManager::SquadEntry* entry = m_TeamManagers[away ? 1 : 0].GetSquadEntryAddress(index);
    return entry != nullptr ? &entry->m_PlayerId : nullptr;
}

int MatchManager::GetLineupPositionOfPlayer(bool away, short id) const {
    const TeamManager& team = m_TeamManagers[away ? 1 : 0];
    int position = team.GetLineupPosition(id);
    // The negative test comes first so that IsPlayerSentOff is not asked about a position that
    // does not exist.
    if (position < 0 || team.IsPlayerSentOff(position)) return -1;
    return position;
}

short MatchManager::GetPlayerIdAtLineupPosition(bool away, int position) const {
    const TeamManager& team = m_TeamManagers[away ? 1 : 0];
    const StaticPlayerData* player = team.GetPlayer(position, false);
    // An empty player record counts as nobody, like a null one. The sent-off test matches
    // GetLineupPositionOfPlayer, so both directions of the lookup leave dismissed players out.
    if (player == nullptr || player->IsEmpty() || team.IsPlayerSentOff(position)) return -1;
    return player->m_PlayerId;
}

short MatchManager::GetPenaltyTaker(bool away) const { return m_TeamManagers[away ? 1 : 0].GetSetPieceTaker(1); }

void MatchManager::SubscribeMatchEventHandler(bool remove) {
    StorableHandler handler;
    // Adding and removing both build the handler from the same function, so no handler object has
    // to be kept between the two calls.
    StorableHandlerMaker::ConstructFunctionHandler(handler, &OnInjuryEvent);
    if (remove)
        HandlerList::Remove(gEventManager.m_InjuryEvents, handler);
    else
        HandlerList::Add(gEventManager.m_InjuryEvents, handler);
}

void MatchManager::OnMatchIncident(const MatchIncidentEvent& event) {
    if (event.m_Kind != 4 && event.m_Kind != 5 && event.m_Kind != 9) return;
    // Guards the array index below: kind 4 with side 1 reaches the away team manager, while kind 4
    // with side 2 is dropped.
    if (event.m_Side != 0 && event.m_Side != 1) return;
    m_TeamManagers[event.m_Side].OnPlayerSentOff(event.m_PlayerId);
}
