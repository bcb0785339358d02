#include "career/CareerFlow.h"

#include "career/NewsManager.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchManager.h"
#include "gamedata/SeasonStatistics.h"
#include "gamedata/records/Competition.h"
#include "gamedata/records/SeasonAdmin.h"

namespace CareerFlow {

bool StartFirstSeason(SeasonAdmin& season, const FirstSeason& start) {
    season.Clear();
    gSeasonStatistics.Clear();
    NewsManager::InstallSeasonNews();
    season.m_Mode = 1;
    season.m_CalendarType = 1;
    season.SetSeasonName(start.seasonName);
    season.m_ChosenCompetitionId = std::int32_t(start.chosenCompetition);
    season.SetYear(start.year);
    SeedSeasonRand(start.seed);
    season.InitialiseSeason({std::uint16_t(start.humanTeam)});
    season.FinishInitialisingFirstSeason();
    gSeasonStatistics.InitialisePlayerMatchStats();
    gSeasonStatistics.ResetIncomingsAndOutgoings();
    return season.GetMissingFile().empty();
}

void AddMatchToSeasonStatistics(unsigned competition) {
    MatchAdmin& admin = gMatchAdmin;
    const unsigned teams[2] = {admin.m_HomeTeamId, admin.m_AwayTeamId};
    SeasonStatistics& stats = gSeasonStatistics;
    for (unsigned team : teams) stats.ProcessInjuryReturns(team);
    for (unsigned team : teams) stats.ServeSuspensions(team, competition);
    for (int side = 0; side < 2; ++side)
        stats.UpdateAfterMatch(gMatchManager.GetTeamManager(side).GetPlayersWhoPlayed(), competition);
    const bool twoTeams = teams[0] != teams[1];
    if (twoTeams)
        for (int side = 0; side < 2; ++side)
            stats.ProcessInjuries(admin.m_PlayerRecords[side].m_Records, admin.m_PlayerRecords[side].m_End, teams[side]);
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < admin.GetRecordCount(side); ++i) stats.AddMatchStatsToSeason(*admin.GetRecord(side, i));
    if (twoTeams)
        for (int side = 0; side < 2; ++side)
            stats.ProcessBookings(admin.m_PlayerRecords[side].m_Records, admin.m_PlayerRecords[side].m_End,
                                  competition, teams[side]);
    const int goals[2] = {admin.m_HomeGoals, admin.m_AwayGoals};
    for (int side = 0; side < 2; ++side) {
        if (gpSeason == nullptr || !gpSeason->IsHumanTeam(short(teams[side]))) continue;
        stats.SetTeamLastMatchStats(teams[side], admin.m_PlayerRecords[side].m_Records);
        const int own = goals[side], other = goals[1 - side];
        int result = own > other ? 0 : own < other ? 1 : 2;
        if (result == 2 && (admin.m_ShootoutGoals[0] != 0 || admin.m_ShootoutGoals[1] != 0))
            result = admin.GetWinningTeamId() == teams[side] ? 0 : 1;
        stats.AddMatchResultToGameManagementStats(teams[side], own, other, result, admin.GetTeamYellowCards(side),
                                                  admin.GetTeamSendingsOff(side));
    }
}

unsigned LeagueOfTeam(const SeasonAdmin& season, unsigned team) {
    for (const Competition* c : season.GetCompetitions()) {
        const CompDesc* desc = c->GetDesc();
        if (desc == nullptr || desc->m_CompetitionType != 1) continue;
        if (c->GetTeamSet().count(std::uint16_t(team))) return c->m_CompetitionId;
    }
    return 255;
}

}  // namespace CareerFlow
