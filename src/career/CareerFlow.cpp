#include "career/CareerFlow.h"

#include "gamedata/records/SeasonAdmin.h"

namespace CareerFlow {

bool StartFirstSeason(SeasonAdmin& season, const FirstSeason& start) {
    season.Clear();
    season.m_Mode = 1;
    season.m_CalendarType = 1;
    season.SetSeasonName(start.seasonName);
    season.m_ChosenCompetitionId = std::int32_t(start.chosenCompetition);
    season.SetYear(start.year);
    SeedSeasonRand(start.seed);
    season.InitialiseSeason({std::uint16_t(start.humanTeam)});
    season.FinishInitialisingFirstSeason();
    return season.GetMissingFile().empty();
}

}  // namespace CareerFlow
