// One season or career: its mode and calendar, its competitions (kept in
// fixed pools inside the season), the human teams, the day-by-day schedule
// of match ids, the custom competitions' settings and the forced-result
// lists. gSeason is the program's season; gpSeason points at the active
// one and is never null.
#pragma once

#include "gamedata/records/Competition.h"
#include "gamedata/records/Date.h"
#include "gamedata/records/TeamMover.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class Match;

class SeasonAdmin {
public:
    static constexpr int kDays = 366;
    static constexpr int kMaxHumans = 64;
    static constexpr int kCompHumanPool = 15;
    static constexpr int kCompNonHumanPool = 100;
    static constexpr int kRoundPool = 200;
    static constexpr int kTeamIdPool = 4000;
    static constexpr int kCarriedPoints = 17;
    static constexpr int kForcedComps = 50;
    static constexpr int kForcedTeamScores = 100;

    // A player due to retire and his team.
    struct PlayerToRetire {
        short m_PlayerId;
        short m_TeamId;
    };
    // A competition whose match days other competitions avoid.
    struct ExclusiveDateComp {
        std::uint16_t m_StartDay, m_EndDay, m_CompetitionId;
    };
    struct RoundRef {
        std::uint16_t m_CompetitionId;
        std::uint16_t m_RoundIndex;
    };
    struct CarriedPoints {
        std::uint16_t m_TeamId = kNoTeam;
        std::uint8_t m_Points = 0;
    };
    using EntrantMap = std::map<unsigned, TeamIdList>;
    using FileNameMap = std::map<int, std::string>;

    // The program's season before any is set up: mode 0, no competitions,
    // and no date, so that the statistics database keeps every player as
    // the disc has him until a season gives it a day.
    SeasonAdmin();
    // An empty season of that start year: both dates on its first day.
    explicit SeasonAdmin(unsigned startYear);
    ~SeasonAdmin();
    SeasonAdmin(const SeasonAdmin&) = delete;
    // A deep copy: the pooled competitions, rounds and team lists are this
    // season's own, their descriptions copies of the source's.
    SeasonAdmin& operator=(const SeasonAdmin& other);

    // ---- Lifetime and settings ----
    // Back to an empty season of 2003; the name, calendar type and the
    // settings the menus keep stay.
    void Clear();
    // Abandons a set-up before FinishInitialising.
    void ClearNonStaticSeason();
    void SetSettings(const SeasonAdmin& settings);
    void SetSeasonName(const char* name);
    const char* GetSeasonName() const { return m_SeasonName; }
    void SetYear(unsigned year);
    unsigned GetSeasonStartYear() const;
    // The first Saturday on or after 4 January (calendar type 2) or 4 July.
    Date GetSeasonStartDate(unsigned year) const;

    // ---- Set-up ----
    void InitialiseSeason(const TeamIdList& humans);
    void GetCompetitionTeamIds(EntrantMap& out);
    void FinishInitialisingSeasonWithTeams(const EntrantMap& entrants);
    void FinishInitialisingFirstSeason();
    void InitialiseCareerMode(const TeamIdList& humans);
    TeamIdList PreInitialiseSingleComp(unsigned id, const TeamIdList& humans);
    void FinishInitialisingSingleComp(unsigned id, const TeamIdList& entrants);
    void InitialiseCustomLeague(const TeamIdList& humans, unsigned n);
    void InitialiseCustomCup(const TeamIdList& humans, unsigned n);
    void FinishInitialisingCustomSeason(const TeamIdList& teams);
    void FinishInitialising();
    FileNameMap GetCompIdFileNameMap() const;
    // A competition list's "competition" nodes: id to file-name stem, a
    // later node of an id replacing an earlier one.
    static FileNameMap ReadCompIdFileNameMap(const XmlNode* root);
    void SwapTeams(unsigned a, unsigned b, bool keepFixtures);
    // The competitions in the set-up's priority order: their first rounds'
    // priorities ascending, equal priorities by id.
    std::vector<Competition*> GetPriorityOrder() const;
    // The first data file that set-up found missing since the season was
    // cleared; empty when none was.
    const std::string& GetMissingFile() const { return m_MissingFile; }
    void NoteMissingFile(const std::string& path) {
        if (m_MissingFile.empty()) m_MissingFile = path;
    }

    // Pool storage, handed out in order; null when the pool is full.
    CompHuman* AllocCompHuman();
    CompNonHuman* AllocCompNonHuman();
    CompRoundBase* AllocRounds(unsigned n);
    std::uint16_t* AllocTeamIds(unsigned n);

    // ---- Human teams ----
    void SetHumanTeams(const TeamIdSet& teams);
    // The team ids played by people, ascending; empty outside a season.
    const std::vector<short>& GetHumanTeamIds() const { return m_HumanTeamIds; }
    TeamIdList GetHumanTeamIdsVector() const { return TeamIdList(m_HumanTeamIds.begin(), m_HumanTeamIds.end()); }
    bool IsHumanTeam(short team) const {
        for (short id : m_HumanTeamIds)
            if (id == team) return true;
        return false;
    }
    // The lowest of them; -1 outside a season.
    short GetFirstHumanTeamId() const { return m_HumanTeamIds.empty() ? short(-1) : m_HumanTeamIds.front(); }

    // ---- Queries ----
    // The competition with that id (255: the first); null when the season
    // holds none.
    Competition* GetCompetition(unsigned id) const;
    const std::vector<Competition*>& GetCompetitions() const { return m_Competitions; }
    // Adds a competition the caller keeps owning until the season is
    // cleared (which deletes its description), in id order.
    void AddCompetition(Competition* competition);
    // Forgets the competitions without touching them.
    void ForgetCompetitions() { m_Competitions.clear(); }
    std::vector<Competition*> GetCompHumans() const;
    std::vector<Competition*> GetDisplayableCompetitions() const;
    Competition* GetHumansLeagueDivision() const;
    TeamIdSet GetHumansLeagueDivisionTeamIds() const;
    // The human team's main competition; null when there is none.
    Competition* GetHumansMainCompetition() const;
    TeamIdSet GetExclusiveSetTeams(unsigned set) const;
    TeamIdSet GetAllTeamIds() const;
    TeamIdSet GetTeamIdsOfType2Comps() const { return TeamsOfTypes(2, 2); }
    TeamIdSet GetTeamIdsOfType8Comps() const { return TeamsOfTypes(8, 8); }
    TeamIdSet GetTeamIdsOfType2Or8Comps() const { return TeamsOfTypes(2, 8); }
    Competition* GetTeamsLeagueCompetition(unsigned team) const;
    std::vector<Competition*> GetTeamsLeagueCompetitions(unsigned team) const;
    TeamIdList GetAllTeamsInCountry(std::uint16_t country) const;
    TeamIdList GetAllTeamsInTeamsCountry(std::uint16_t team) const;
    bool CompHasTeamOfSameCountry(const Competition& competition, unsigned team) const;
    UnicodeString GetTeamName(unsigned team) const;

    const Date& GetCurrentDate() const { return m_CurrentDate; }
    // Today in days from the season's start.
    int GetTodayIndex() const { return Date::Compare(m_CurrentDate, m_SeasonStartDate); }
    Date GetDateOfDayIndex(unsigned day) const;
    Date GetDateOfMatch(const Match& match) const;

    std::vector<std::uint16_t> GetAllHumanMatches() const;
    bool GetCurrentWinningStreak(unsigned& count, unsigned team) const;
    bool GetCurrentLosingStreak(unsigned& count, unsigned team, unsigned competition) const;
    bool GetHighestConsecutiveMatchesWon(unsigned& count, unsigned team, unsigned competition) const;
    std::vector<std::uint16_t> GetRecentlyPlayedMatches(unsigned count, unsigned team, unsigned competition) const;
    unsigned GetNumGoalsInSeasonForTeam(unsigned team) const;
    bool IsTeamsLastMatchOfSeason(unsigned team) const;
    // The importance of the round of the next human match; without one the
    // default importance.
    int GetNextHumanMatchImportance() const;

    void SetCarriedPoints(unsigned team, unsigned points);
    unsigned GetCarriedPoints(unsigned team) const;

    void AddCompToWinEachMatchOf(unsigned competition) { AddForced(m_CompsToWinEachMatchOf, competition); }
    void AddCompToLoseEachMatchOf(unsigned competition) { AddForced(m_CompsToLoseEachMatchOf, competition); }
    void RemoveCompToWinEachMatchOf(unsigned competition) { RemoveForced(m_CompsToWinEachMatchOf, competition); }
    void RemoveCompToLoseEachMatchOf(unsigned competition) { RemoveForced(m_CompsToLoseEachMatchOf, competition); }
    std::set<unsigned> GetCompsToWinEachMatchOf() const { return {m_CompsToWinEachMatchOf.begin(), m_CompsToWinEachMatchOf.end()}; }
    std::set<unsigned> GetCompsToLoseEachMatchOf() const { return {m_CompsToLoseEachMatchOf.begin(), m_CompsToLoseEachMatchOf.end()}; }
    void AddTeamScore(unsigned team, unsigned score);
    void RemoveTeamScore(unsigned team);
    std::map<unsigned, unsigned> GetTeamScores() const;

    // ---- Day cycle ----
    // A season is running: the state words 0 and 6 are outside one.
    bool IsInProgress() const { return m_State != 0 && m_State != 6; }
    // Phases 3 and 4 are the simulation of the season.
    bool IsSimulating() const { return m_Phase == 3 || m_Phase == 4; }
    // Today is the season's last day: index 364, or 365 when the 365 days
    // that end today include 29 February.
    bool IsLastDayOfSeason() const;
    // Today's list holds a human team's match that is not played.
    bool HasUnplayedHumanMatchToday() const;
    // The same for a match whose id is not in the set.
    bool HasUnplayedHumanMatchTodayOutside(const std::set<std::uint16_t>& simulate) const;
    // The first unplayed human match of today (2047: none).
    unsigned GetNextHumanMatchId() const;
    // The latest played human match, newest day and latest in its day
    // first; -1 when none is played.
    std::int32_t GetPreviousHumanMatchId() const;
    // A round starts on that day; its team moves run at the end of that day.
    void AddRoundStartDate(unsigned day, unsigned competition, unsigned round);
    void AddRoundStartTeamMove(unsigned day, unsigned competition, unsigned round);
    // The day's count of matches each team played by simulation; the map
    // is made on first use and deleted by the day's update.
    void CountTeamPlayedToday(unsigned team);
    unsigned GetTeamPlayedTodayCount(unsigned team) const;
    void DeleteTeamsPlayedToday();
    // The map as 40 team ids ended by 0xffff while a match is played on the
    // pitch (player 1's team first in the league career), and back.
    void PackTeamsPlayedToday();
    void UnpackTeamsPlayedToday();
    // Frees the season's heap-held data before a match is played on the
    // pitch; the season must be restored from saved data afterwards.
    void PrepareForInGame();
    // The two mid-season retirement events: their players cleared and
    // their days drawn between the first and the last human match.
    void ClearPlayersToRetire();
    void PickRetirementDays();
    void AddPlayerToRetire(unsigned player);
    bool IsPlayerToRetire(unsigned player) const;

    // The advancing operations simulate matches and write news, which are
    // the career's: they are defined in career/SeasonDayCycle.cpp, and no
    // code below the career calls them.
    bool AdvanceToFirstHumanMatch();
    bool AdvanceToNextHumanMatch();
    bool AdvanceToFirstHumanMatchAfterMatch(unsigned matchId, const std::set<std::uint16_t>& simulate);
    bool AdvanceToEndOfDay(int lastDay, const std::set<std::uint16_t>& simulate);
    bool AdvanceToEndOfDayAndNextHumanMatch(int day, const std::set<std::uint16_t>& simulate);
    unsigned PrepareAndGetNextHumanMatchId();
    // False at the season's end (the date stays on the last day).
    bool AdvanceDay();
    void CheckRoundStartDates();
    void MoveTeamsForRoundsStartingToday();
    void SimulateSeasonMatch(unsigned matchId, std::uint32_t* income);
    void SimulateOtherMatchesToday();
    void SimulateMatchList(const std::vector<std::uint16_t>& matches);
    using TeamAmounts = std::map<short, std::uint32_t>;
    void EndDay(const std::vector<short>& humans, const TeamAmounts& income, const TeamAmounts& bonus);
    void UpdateEndOfDay();
    void CheckRetirementDay(int day);

    // ---- Season end (career/SeasonEnd.cpp) ----
    // Whether a next season follows this one; decided once in modes 1 to 4
    // and kept in m_NextSeasonState.
    bool HasNextSeason();
    // The league career's prize money for every final league place, the
    // count running on down the divisions.
    void AwardFinalLeaguePositionMoney();
    // The season's awards, then the day's simulated-team map goes.
    void ProcessEndOfSeason();
    // Called on the next season while gpSeason is the finished one: the
    // finished season's pending moves are taken over and applied into this
    // season, then the match table is compacted.
    void PromoteToNextSeason(const SeasonAdmin& previous);
    // The same moves as a dummy run into this (scratch) season: their news,
    // money and achievements are written, the match table stays.
    void PromoteToNextSeasonDummy(const SeasonAdmin& previous);
    // The players who retire: with team -1 every team's (at most two a
    // team, after those marked during the season), appended to the list;
    // with one team at most one player, marked and given his story.
    void RetirePlayers(std::vector<PlayerToRetire>* list, short team);
    // The competitions whose match records survive into the next season.
    std::set<unsigned> GetCompetitionsKeptIntoNextSeason() const { return {}; }
    void CompactMatchTable();

    // ---- The season save's season section (career/SeasonSave.cpp) ----
    // Everything operator= copies and the day's simulated-team map, little-
    // endian; the descriptions are not written.
    void WriteSaveData(std::vector<std::uint8_t>& out) const;
    // Into this fresh season: every count checked against its store and
    // every id against the database, the descriptions re-read from the
    // season name's files. False with a message at the first fault.
    bool ReadSaveData(const std::uint8_t* data, std::size_t size, unsigned matchesInUse, std::string& error);

    // ---- Fields ----
    std::uint16_t m_TransferSearchCriteria[7] = {5, 8, 5, 0, 0, 0, 0};
    std::int32_t m_SingleCompetitionId = 0;
    std::int32_t m_Mode = 0;
    std::int32_t m_CalendarType = 0;
    std::vector<std::uint16_t> m_DayMatchIds[kDays];
    std::multimap<unsigned, RoundRef>* m_pRoundStartDays = nullptr;
    std::multimap<unsigned, RoundRef>* m_pRoundStartTeamMoves = nullptr;
    std::vector<std::uint16_t> m_OtherMatchIds;
    std::vector<ExclusiveDateComp> m_ExclusiveDateComps;
    std::vector<short> m_HumanTeamIds;  // ascending, at most 64
    std::int32_t m_CustomOneLegGameEndRule = 0;
    std::int32_t m_CustomTieDecider = 1;
    std::int32_t m_CustomCupFormat = 0;
    std::int32_t m_RecordsSetting = 0;
    std::int32_t m_NextSeasonState = 0;
    char m_SeasonName[64] = {};
    CarriedPoints m_CarriedPoints[kCarriedPoints];
    std::int16_t m_SeasonIndex = 0;
    std::uint16_t m_CustomNumTeams = 0;
    std::uint16_t m_CustomNumGroups = 0;
    std::uint16_t m_CustomQualifiersPerGroup = 0;
    Date m_SeasonStartDate;
    Date m_CurrentDate;
    std::uint8_t m_CustomNumLegs = 0;
    std::uint8_t m_CustomMeetingsPerPair = 0;
    std::uint8_t m_MatchStatsScale = 4;
    std::uint8_t m_SimulatedMatchCount = 0;
    std::int32_t m_ChosenCompetitionId = 255;
    std::vector<std::uint16_t> m_CompsToWinEachMatchOf;   // ascending, at most 50
    std::vector<std::uint16_t> m_CompsToLoseEachMatchOf;  // ascending, at most 50
    std::vector<std::pair<std::uint16_t, std::uint16_t>> m_TeamScores;  // by team, at most 100
    // Settings that only the career screens read: SetSettings copies the
    // first four (the second as a truth value), operator= all six.
    std::uint8_t m_MenuSetting8[2] = {0, 0};
    std::uint16_t m_MenuSetting16[2] = {0, 0xffff};
    std::uint8_t m_MenuExtra8[2] = {0, 0};
    // The day's simulated teams, packed for the front end.
    std::uint16_t m_PackedTeamsPlayedToday[40];
    std::map<std::uint16_t, std::uint8_t>* m_pTeamsPlayedToday = nullptr;
    // The mid-season retirements: players (0xffff free) and days (-1 used).
    std::uint16_t m_PlayersToRetire[2] = {0xffff, 0xffff};
    std::int32_t m_RetirementDays[2] = {-1, -1};
    TeamMover m_TeamMover;

    // The day cycle's state and phase words.
    int m_State = 0;
    int m_Phase = 0;
    // Tokens added to the award of a trophy that carries the bonus.
    int m_CustomCompetitionBonus = 0;

private:
    // Competitions in id order.
    void SortCompetitions();
    void RebuildCompetitionList();
    void ClearPools();
    TeamIdSet TeamsOfTypes(int a, int b) const;
    // The walk over the season's played matches from today back to day 0,
    // newest first; the visitor returns false to stop.
    template <class Visit>
    void WalkResults(Visit&& visit) const;
    static void AddForced(std::vector<std::uint16_t>& list, unsigned competition);
    static void RemoveForced(std::vector<std::uint16_t>& list, unsigned competition);
    // Opens a competition file of this season (its name in "%s"); null with
    // the file noted when it is missing.
    std::string SeasonFile(const char* pattern) const;

    std::vector<Competition*> m_Competitions;  // ascending ids
    CompHuman m_CompHumanPool[kCompHumanPool];
    unsigned m_NumCompHumans = 0;
    CompNonHuman m_CompNonHumanPool[kCompNonHumanPool];
    unsigned m_NumCompNonHumans = 0;
    CompRoundBase m_RoundPool[kRoundPool];
    unsigned m_NumRounds = 0;
    std::uint16_t m_TeamIdPool[kTeamIdPool];
    unsigned m_NumTeamIds = 0;
    std::string m_MissingFile;
};

extern SeasonAdmin gSeason;
// Non-zero: the day loop simulates every human match and looks for
// transfers every fourth day. No code of the game sets it.
extern std::int32_t gSeasonStressTest;
extern SeasonAdmin* gpSeason;
