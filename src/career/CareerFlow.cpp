/*
 * Runs a career season day by day over the global season, statistics, market and match data. A
 * caller starts or resumes a season, advances days until the result is SEASON_OVER, then closes
 * that season and opens the next. For a match on the pitch, BeginPlayedMatch saves the career,
 * CloseFrontEndSeason and OpenFrontEndSeason unload and reload the front end's data, and
 * EndPlayedMatch reads the save back before it applies the result. s_SeasonOver, s_PlayedMatch and
 * s_MatchSave carry the progress between these calls.
 */
#include "career/CareerFlow.h"

#include "career/NewsManager.h"
#include "career/SeasonSave.h"
#include "career/TransferDecisions.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/TransfersMarket.h"
#include "gamedata/records/Match.h"
#include "gamedata/MatchManager.h"
#include "gamedata/SeasonStatistics.h"
#include "gamedata/records/Competition.h"
#include "gamedata/records/SeasonAdmin.h"
#include "gamedata/StatsDatabase.h"
#include "career/MatchSimulation.h"
#include "gamedata/CurrencyLogic.h"
#include "gamedata/FormStats.h"
#include "gamedata/ProfileSaveDriver.h"
#include "menuframework/MenusModuleImports.h"

#include <map>
#include <memory>

namespace CareerFlow {

namespace {
bool s_SeasonOver = false;
bool s_MarketDays = true;
// The season's state word while a career's season runs (0 and 6 are
// outside a season).
constexpr int kSeasonRunning = 1;
// The career around a match played on the pitch, and the match.
std::vector<std::uint8_t> s_MatchSave;
// A match is pending while this holds a real id and s_MatchSave is not empty.
unsigned s_PlayedMatch = Match::kNoMatch;

void TellStep(void (*step)(const char*), const char* name) {
    if (step != nullptr) step(name);
}

// The transfer market's day while a market runs.
void MarketDailyStep() {
    // Switching market days off, or any state but 0, skips only the transfers; AdvanceOneDay still
    // finishes the day.
    if (!s_MarketDays || TransfersMarket::m_transfersMarketState != 0) return;
    if (!TransfersMarket::IsInitialised()) TransfersMarket::Initialise();
    TransferDecisions::Get().LookForTransfers(true);
}
}  // namespace

void SetMarketDays(bool on) { s_MarketDays = on; }

// False means the season reports a missing file. Every step has run by then, so a failed start
// does not leave the previous season in place.
bool StartFirstSeason(SeasonAdmin& season, const FirstSeason& start) {
    season.Clear();
    gSeasonStatistics.Clear();
    NewsManager::InstallSeasonNews();
    season.m_Mode = 1;
    season.m_CalendarType = 1;
    // A season is running: its matches are season matches to the match
    // set-up, the stadiums and the rewards.
    season.m_State = kSeasonRunning;
    season.SetSeasonName(start.seasonName);
    season.m_ChosenCompetitionId = std::int32_t(start.chosenCompetition);
    season.SetYear(start.year);
    // Seeded before the season is built, so that any draw from this generator during the set-up
    // follows from start.seed.
    SeedSeasonRand(start.seed);
    season.InitialiseSeason({std::uint16_t(start.humanTeam)});
    season.FinishInitialisingFirstSeason();
    gSeasonStatistics.InitialisePlayerMatchStats();
    gSeasonStatistics.ResetIncomingsAndOutgoings();
    // The career's matches are season matches, which feed its records.
    gMatchData.m_GameMode = 2;
    s_SeasonOver = false;
    season.ClearPlayersToRetire();
    NewsManager::DeleteAllNewsStories();
    // MarketDailyStep works only in state 0, so a value left by an earlier career would stop the
    // daily transfers.
    TransfersMarket::m_transfersMarketState = 0;
    // The career's market: the first listings, every club's starting money.
    if (!TransfersMarket::IsInitialised()) TransfersMarket::Initialise();
    TransferDecisions::Get().InitialiseTransferMarket();
    season.CheckRoundStartDates();
    return season.GetMissingFile().empty();
}

// The market moves before the day's matches. When the result is HUMAN_MATCH_WAITING, the market
// step has already run, so the same day is completed with FinishDay; calling this again would run
// the market twice for one date.
DayResult AdvanceOneDay(SeasonAdmin& season, bool simulateHumanMatches) {
    if (s_SeasonOver) return DayResult::SEASON_OVER;
    MarketDailyStep();
    return FinishDay(season, simulateHumanMatches);
}

DayResult FinishDay(SeasonAdmin& season, bool simulateHumanMatches) {
    if (s_SeasonOver) return DayResult::SEASON_OVER;
    if (season.HasUnplayedHumanMatchToday()) {
        // Returns before anything is simulated, so the day's other matches are still to be played
        // too.
        if (!simulateHumanMatches) return DayResult::HUMAN_MATCH_WAITING;
        // Gathers today's matches that involve a human team; ids without a match record are left
        // out.
        std::set<std::uint16_t> today;
        for (std::uint16_t id : season.m_DayMatchIds[season.GetTodayIndex()])
            if (const Match* m = gAllMatches.Get(id); m != nullptr && m->InvolvesHumanTeam()) today.insert(id);
        season.AdvanceToEndOfDay(season.GetTodayIndex(), today);
        // Checked again after the simulation, because the date must not move past a human match
        // that is still unplayed.
        if (season.HasUnplayedHumanMatchToday()) return DayResult::HUMAN_MATCH_WAITING;
    }
    season.SimulateOtherMatchesToday();
    // The last day moves its rounds' teams once; the date stays.
    if (!season.AdvanceDay()) {
        // From here both day functions return SEASON_OVER at once, until a season is started,
        // opened or resumed or a played match is ended.
        s_SeasonOver = true;
        return DayResult::SEASON_OVER;
    }
    return DayResult::NEXT_DAY;
}

bool IsSeasonOver() { return s_SeasonOver; }

// Returns whether another season follows, as read before the closing steps change anything. The
// season is closed in either case, and s_SeasonOver is left alone; OpenNextSeason clears it. A
// null prize is allowed.
bool CloseSeason(SeasonAdmin& season, std::vector<SeasonAdmin::PlayerToRetire>& retired, std::uint32_t* prize) {
    const bool follows = season.HasNextSeason();
    const std::uint64_t before = gSeasonStatistics.m_PrizeMoney;
    season.AwardFinalLeaguePositionMoney();
    // m_PrizeMoney is a running total, so the award is the difference: 500 before and 800 after
    // gives a prize of 300.
    if (prize != nullptr) *prize = std::uint32_t(gSeasonStatistics.m_PrizeMoney - before);
    if (follows) {
        // The real move writes none of the season-close news, entry money
        // and achievements: a dummy run into a season made like the next
        // one writes them, and the season is thrown away.
        auto scratch = std::make_unique<SeasonAdmin>(season.GetSeasonStartYear() + 1);
        scratch->SetSettings(season);
        scratch->InitialiseSeason(season.GetHumanTeamIdsVector());
        scratch->PromoteToNextSeasonDummy(season);
        scratch->ClearNonStaticSeason();
    }
    // The awards build the league career's end-of-season report.
    EndOfSeasonReportItemManager::DeleteAllEndOfSeasonReportItems();
    season.ProcessEndOfSeason();
    // The database works from this list, so entries left over from the caller would be passed to
    // it as retirements. The season has to fill the list before the database gets it.
    retired.clear();
    season.RetirePlayers(&retired, -1);
    gStatsDatabase.RetirePlayers(&retired);
    return follows;
}

// Builds the new season apart from gSeason, because promotion reads the finished season while
// filling the next. Only the completed result is copied over gSeason.
void OpenNextSeason() {
    auto next = std::make_unique<SeasonAdmin>(gSeason.GetSeasonStartYear() + 1);
    next->SetSettings(gSeason);
    next->InitialiseSeason(gSeason.GetHumanTeamIdsVector());
    next->PromoteToNextSeason(gSeason);
    // The new season's fixtures are made while it is the active season.
    gpSeason = next.get();
    next->FinishInitialisingSeasonWithTeams({});
    // The copy overwrites the state word, so the old one is kept aside and put back: a season in
    // state 1 is still in state 1 afterwards, whatever the new object held.
    const int state = gSeason.m_State;
    gSeason = *next;
    gSeason.m_State = state;
    // Must come before the reset below, which deletes the object gpSeason has pointed to since the
    // fixtures were made.
    gpSeason = &gSeason;
    next.reset();
    gSeasonStatistics.Clear();
    gSeasonStatistics.InitialisePlayerMatchStats();
    gSeasonStatistics.ResetIncomingsAndOutgoings();
    gStatsDatabase.AgePlayers(false);
    gSeason.ClearPlayersToRetire();
    // The market forgets the finished season's bids and transfers and the
    // history too old to show.
    TransfersManager& market = TransfersMarket::GetInstance()->m_manager;
    market.ClearPlayersBidForAndTransferredThisSeason();
    market.DeleteObsoleteTransferHistoryItems();
    gSeason.CheckRoundStartDates();
    s_SeasonOver = false;
}

bool ResumeSavedSeason(const std::uint8_t* data, std::size_t size, std::string& error) {
    NewsManager::InstallSeasonNews();
    // A loaded season runs its market as a new one does.
    TransfersMarket::m_transfersMarketState = 0;
    if (!TransfersMarket::IsInitialised()) TransfersMarket::Initialise();
    // On a failed read the game mode and s_SeasonOver keep their values, but the news and market
    // set-up above has already happened.
    if (!SeasonSave::Read(data, size, error)) return false;
    gMatchData.m_GameMode = 2;
    s_SeasonOver = false;
    return true;
}

namespace {
// Meant for failed results only: RESULT_OK would fall into the default and be described as a
// fault.
const char* CardFault(ProfileSaveDriver::Result result) {
    switch (result) {
    case ProfileSaveDriver::RESULT_NO_CARD: return "there is no memory card";
    case ProfileSaveDriver::RESULT_NO_SAVE: return "the memory card holds no season";
    case ProfileSaveDriver::RESULT_DAMAGED: return "the season on the memory card cannot be read";
    default: return "the memory card could not be written";
    }
}
}  // namespace

bool SaveSeasonToCard(std::string& error) {
    const ProfileSaveDriver::Result result = ProfileSaveDriver::SaveSeason(SeasonSave::Write());
    if (result == ProfileSaveDriver::RESULT_OK) return true;
    error = CardFault(result);
    return false;
}

// The error text comes from whichever stage fails, the card or the reading of the season's bytes.
bool ResumeSeasonFromCard(std::string& error) {
    std::vector<std::uint8_t> bytes;
    const ProfileSaveDriver::Result result = ProfileSaveDriver::LoadSeason(bytes);
    if (result != ProfileSaveDriver::RESULT_OK) {
        error = CardFault(result);
        return false;
    }
    return ResumeSavedSeason(bytes.data(), bytes.size(), error);
}

// OpenNextSeason works on gSeason whatever is passed here, so the argument has to be gSeason.
// False means the season was closed and none follows.
bool EndSeason(SeasonAdmin& season) {
    std::vector<SeasonAdmin::PlayerToRetire> retired;
    if (!CloseSeason(season, retired)) return false;
    OpenNextSeason();
    return true;
}

// Saves the transfer state into the snapshot before the manager's lists are cleared and the market
// shut down; OpenFrontEndSeason needs that snapshot to bring it back. When the market is not
// initialised, the snapshot is left as it was.
void CloseFrontEndSeason(TransferStateSnapshot& snapshot, void (*step)(const char*)) {
    TellStep(step, "match simulation");
    MatchSimulation::Unload();
    TellStep(step, "transfer market");
    if (TransfersMarket::IsInitialised()) {
        TransfersManager& manager = TransfersMarket::GetInstance()->m_manager;
        manager.SaveTransferState(snapshot);
        manager.ClearPlayerTransferInfo();
        manager.ClearTransferHistory();
        manager.ClearTransferNews();
        manager.ClearBidList();
        manager.ClearPlayerPrevBidInfo();
        TransfersMarket::Shutdown();
    }
    TellStep(step, "season");
    gSeason.PrepareForInGame();
    gStatsDatabase.UnloadData();
    NewsManager::DeleteAllNewsStories();
    TellStep(step, "menus module data");
    PlayerSearchMenu::UninitialiseNationalityData();
}

// Counterpart of CloseFrontEndSeason. A market that is already initialised keeps its own state,
// and the snapshot is then ignored.
void OpenFrontEndSeason(const TransferStateSnapshot& snapshot, void (*step)(const char*)) {
    // The ageing tables are read once, when first used.
    TellStep(step, "statistics database");
    gStatsDatabase.LoadDataForOutgame();
    TellStep(step, "transfer market");
    if (!TransfersMarket::IsInitialised()) {
        TransfersMarket::Initialise();
        const TransferStateSnapshot copy = snapshot;
        TransfersMarket::GetInstance()->m_manager.LoadTransferState(copy);
        PlayerSearchMenu::InitialiseNationalityData();
    }
    TellStep(step, "season");
    // EndPlayedMatch takes the day's teams from the season, so they must be unpacked before it is
    // called.
    gSeason.UnpackTeamsPlayedToday();
    MatchSimulation::Load();
}

// Returns kNoMatch when there is no human match to play; nothing is then counted, saved or
// pending.
unsigned BeginPlayedMatch(SeasonAdmin& season) {
    s_PlayedMatch = Match::kNoMatch;
    const unsigned id = season.PrepareAndGetNextHumanMatchId();
    if (gAllMatches.Get(id) == nullptr) return Match::kNoMatch;
    // The day's counts as a simulated match makes them.
    const Match& match = *gAllMatches.Get(id);
    season.CountTeamPlayedToday(match.GetHomeTeamId());
    season.CountTeamPlayedToday(match.GetAwayTeamId());
    // Written before gMatchAdmin and gMatchData are filled for the match, so that EndPlayedMatch
    // can return to the career around it.
    s_MatchSave = SeasonSave::Write();
    gMatchAdmin.Initialise(id);
    gMatchData.m_HomeTeam.m_TeamId = short(gMatchAdmin.m_HomeTeamId);
    gMatchData.m_AwayTeam.m_TeamId = short(gMatchAdmin.m_AwayTeamId);
    // Without a competition or its description, the squad size and substitutions keep their
    // earlier values.
    if (const Competition* c = season.GetCompetition(gMatchAdmin.m_CompetitionId); c && c->GetDesc()) {
        gMatchData.m_MatchSquadSize = c->GetDesc()->m_SquadSize;
        gMatchData.m_SubstitutionsAllowed = c->GetDesc()->m_SubsAvailable;
    }
    gMatchData.m_GameMode = 2;
    s_PlayedMatch = id;
    return id;
}

bool EndPlayedMatch(SeasonAdmin& season, std::string& error) {
    const unsigned id = s_PlayedMatch;
    // Cleared before any work, so a second call fails instead of paying for the match twice. If
    // the save cannot be read, the match is no longer pending either.
    s_PlayedMatch = Match::kNoMatch;
    if (id == Match::kNoMatch || s_MatchSave.empty()) {
        error = "no match was begun";
        return false;
    }
    // The save holds the day's teams as they were before the match; the
    // front end has unpacked the ones the match kept.
    std::map<std::uint16_t, std::uint8_t> played;
    // Copied by value before the read puts the older career back; a null map counts as empty.
    if (season.m_pTeamsPlayedToday != nullptr) played = *season.m_pTeamsPlayedToday;
    if (!SeasonSave::Read(s_MatchSave.data(), s_MatchSave.size(), error)) return false;
    s_MatchSave.clear();
    // Clearing alone keeps the vector's capacity; this asks for the memory back as well.
    s_MatchSave.shrink_to_fit();
    season.DeleteTeamsPlayedToday();
    season.m_pTeamsPlayedToday = new std::map<std::uint16_t, std::uint8_t>(played);
    s_SeasonOver = false;
    // A played match is paid and judged as a simulated one.
    if (TransfersMarket::m_transfersMarketState == 0) {
        FormStats::ApplyMatchPerformanceToTeams(true);
        std::uint32_t income = 0;
        CurrencyLogic::AddMatchIncome(gAllMatches.Get(id), &income);
    }
    // Has to follow the read, which would otherwise put the career from before the match over the
    // result.
    gMatchAdmin.ProcessEndOfMatch();
    const Match* match = gAllMatches.Get(id);
    // The match's own day is used when its record exists, otherwise today's index.
    season.AdvanceToEndOfDay(match != nullptr ? int(match->GetDayIndex()) : season.GetTodayIndex(), {});
    return true;
}

bool IsPlayedMatchPending() { return s_PlayedMatch != Match::kNoMatch && !s_MatchSave.empty(); }

// Drops the save without reading it back, so the career stays as it now stands.
void ForgetPlayedMatch() {
    s_PlayedMatch = Match::kNoMatch;
    s_MatchSave.clear();
    s_MatchSave.shrink_to_fit();
}

// Earlier injuries and suspensions are dealt with before this match's injuries and bookings are
// added, so a ban earned in this match is not served by it.
void AddMatchToSeasonStatistics(unsigned competition) {
    MatchAdmin& admin = gMatchAdmin;
    const unsigned teams[2] = {admin.m_HomeTeamId, admin.m_AwayTeamId};
    SeasonStatistics& stats = gSeasonStatistics;
    for (unsigned team : teams) stats.ProcessInjuryReturns(team);
    for (unsigned team : teams) stats.ServeSuspensions(team, competition);
    for (int side = 0; side < 2; ++side)
        stats.UpdateAfterMatch(gMatchManager.GetTeamManager(side).GetPlayersWhoPlayed(), competition);
    // When both sides are the same team, injuries and bookings are skipped, while appearances and
    // match statistics are still added for each side.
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
}

// Gives the first competition of type 1 whose team set holds the team, or 255 when there is none.
// The id is cut to 16 bits for the search, so 65537 would be looked up as 1.
unsigned LeagueOfTeam(const SeasonAdmin& season, unsigned team) {
    for (const Competition* c : season.GetCompetitions()) {
        const CompDesc* desc = c->GetDesc();
        if (desc == nullptr || desc->m_CompetitionType != 1) continue;
        if (c->GetTeamSet().count(std::uint16_t(team))) return c->m_CompetitionId;
    }
    return 255;
}

}  // namespace CareerFlow
