// Small questions about the running season that the end of match, the team
// mover and the news all ask.
#pragma once

#include "gamedata/records/Competition.h"
#include "gamedata/records/SeasonAdmin.h"
#include "gamedata/records/TeamMover.h"

#include <cstdint>

// The daily update pays every second team it processes: one flag for the
// whole program, kept from day to day (and in the season save).
extern std::uint32_t gAlternateIncome;

// The last day of the season with no human match left to play on it.
inline bool SeasonClosing() { return gpSeason->IsLastDayOfSeason() && !gpSeason->HasUnplayedHumanMatchToday(); }

// Whether a next season follows the active one (decided once, Season end).
inline bool HasNextSeason() { return gpSeason->HasNextSeason(); }

// Whether the team is among the competition's teams (false for a competition
// the season does not hold).
inline bool InTeamSet(unsigned competition, unsigned team) {
    const Competition* c = TeamMover::FindCompetition(*gpSeason, competition);
    return c != nullptr && c->GetTeamSet().count(std::uint16_t(team)) != 0;
}
