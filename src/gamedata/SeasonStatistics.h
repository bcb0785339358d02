// The statistics of a season or career: one global, gSeasonStatistics.
//
// Per player of the statistics database a small basic record (minutes,
// appearances, cards, form); detailed per-match sums (PlayerMatchStats) per
// player and team for the players of the teams that matter to the human
// player; the last match of every human team; injuries, suspensions,
// separately counted bookings and short-lived player notes; the human
// teams' game-management records; the award history; the season's
// achievements and money totals. Every store is a fixed array with a count;
// an entry that does not fit is refused with a line on stderr unless a
// store says otherwise.
#pragma once

#include "gamedata/BasicPlayerMatchStats.h"
#include "gamedata/records/Date.h"
#include "gamedata/records/PlayerMatchStats.h"
#include "gamedata/records/TeamRecordStats.h"
#include "foundation/UnicodeString.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct Injury {
    Date m_ReturnDate;
    std::uint16_t m_PlayerId = 0x7fff;
    std::int32_t m_Type = 0;

    Injury() = default;
    // Returns after the type's days (drawn with MathUtil::IntFastRand) from
    // the active season's today.
    Injury(unsigned player, int type);
    bool HasExpired() const;
    // The text of the expected length: game texts 1468-1470.
    UnicodeString GetInjuryDurationText() const;
};

struct Suspension {
    std::uint16_t m_PlayerId = 0x7fff;
    std::uint8_t m_Matches = 0;
    std::uint8_t m_Spare = 0;
};

struct BookingCount {
    std::uint16_t m_PlayerId = 0x7fff;
    std::uint8_t m_YellowCards = 0;
    std::uint8_t m_SendingsOff = 0;
};

struct PlayerStatusNote {
    enum Kind { BACK_FROM_INJURY = 2, SUSPENSION_SERVED = 3, SEPARATE_SUSPENSION_SERVED = 4 };
    std::uint16_t m_PlayerId = 0x7fff;
    std::uint8_t m_Kind = 0;  // 4 bits
    std::uint8_t m_Value = 0;  // 4 bits
    std::uint8_t m_Countdown = 0;
};

struct TeamLastMatchStats {
    static constexpr int kRecords = 14;
    std::uint16_t m_TeamId = 0xffff;
    PlayerMatchStats m_Records[kRecords];
};

struct EndOfSeasonAward {
    std::uint16_t m_Zero = 0;
    std::uint16_t m_SurnameId = 0;
    std::uint16_t m_TeamId = 0xffff;
    std::uint16_t m_Value = 0;
    std::uint8_t m_Byte = 0;
};

enum EndOfSeasonAwardType {
    AWARD_TOP_SCORER = 0,
    AWARD_ASSISTS = 1,
    AWARD_KEEPER = 2,
    AWARD_TACKLES = 3,
    AWARD_POINTS = 4,
    AWARD_DISCIPLINE = 5,
};

struct SeasonAchievement {
    std::int32_t m_Kind = 0;
    std::uint16_t m_CompetitionId = 255;
    std::uint16_t m_TeamId = 0xffff;
    std::int16_t m_Priority = -1;

    // The report's priority of the record's competition, worked out once.
    static int GetReportPriority(SeasonAchievement& record);
    // qsort's order: the higher priority first, then the higher kind; two
    // records are never reported equal.
    static int Compare(const void* a, const void* b);
};

// An entry of a player ranking.
struct PlayerRanking {
    std::uint16_t m_PlayerId;
    std::uint16_t m_Value;
    std::uint16_t m_TeamId;
};

// The news of the season's events of human teams: the career's news
// installs its story makers; without them nothing is written.
namespace SeasonNewsLink {
struct Calls {
    void (*injury)(unsigned team, unsigned player, int type);
    void (*injuryReturn)(unsigned team, unsigned player);
    void (*suspension)(unsigned team, unsigned player, int matches, int bookingScope);
    void (*suspensionServed)(unsigned team, unsigned player, int bookingScope);
    // The end-of-season report from the achievements, in the league career.
    void (*buildReport)(SeasonAchievement* list, int count);
};
void Install(const Calls* calls);
}  // namespace SeasonNewsLink

class SeasonStatistics {
public:
    static constexpr int kPlayers = 22930;
    static constexpr int kDetailedRecords = 3302;
    static constexpr int kLastMatchTeams = 64;
    static constexpr int kNotes = 64;
    static constexpr int kUsableNotes = 63;
    static constexpr int kSuspensions = 3000;
    static constexpr int kSeparateSuspensions = 300;
    static constexpr int kInjuries = 1000;
    static constexpr int kSeparateBookings = 2000;
    static constexpr int kGameManagementStats = 64;
    static constexpr int kAwardTypes = 6;
    static constexpr int kAwardSeasons = 50;
    static constexpr int kAchievements = 150;
    static constexpr int kSquadSlots = 26;

    // Which list of suspensions a competition's bookings go to.
    enum SuspensionList { LIST_SUSPENSIONS = 0, LIST_SEPARATE = 1 };

    SeasonStatistics();

    // ---- life
    // A season's statistics afresh; the game-management records, the award
    // history and the achievement entries stay.
    void Clear();
    // The detailed records of the season's teams that matter (every entrant
    // in mode 2, else the human's main competition).
    void InitialisePlayerMatchStats();
    void ClearGameManagementStats();
    void ResetIncomingsAndOutgoings();

    // ---- the player's form (-10 to +10), byte 5 of his basic record
    int GetPlayerForm(int player) const;
    void SetPlayerForm(int player, int form);

    // ---- player records
    const PlayerMatchStats* GetPlayerMatchStatsPtr(unsigned player, unsigned short team) const;
    PlayerMatchStats* GetPlayerMatchStatsPtr(unsigned player, unsigned short team);
    // The record, or the estimates of the basic record.
    PlayerMatchStats GetPlayerMatchStats(unsigned player, unsigned short team) const;
    BasicPlayerMatchStats* GetBasicPlayerMatchStats(unsigned player);
    const BasicPlayerMatchStats* GetBasicPlayerMatchStats(unsigned player) const;
    PlayerMatchStats GetPlayerLastMatchStats(unsigned player, unsigned team) const;
    void SetTeamLastMatchStats(unsigned team, const PlayerMatchStats* records);
    void AddMatchStatsToSeason(const PlayerMatchStats& record);
    // When the store is full its last record gives way.
    void AddPlayerMatchStatsRecord(short player, short team);
    void RemovePlayerMatchStatsRecords(short player);
    void UpdateWithTransfer(unsigned player, unsigned fromTeam, unsigned toTeam, unsigned fee);
    int GetNumPlayerMatchStats() const { return m_NumPlayerMatchStats; }

    // ---- team sets and rankings
    std::set<std::uint16_t> GetTeamSet(unsigned teamSet) const;
    // Highest first; a category outside 1-18 ranks nobody.
    std::vector<PlayerRanking> GetPlayerRankings(unsigned maxCount, unsigned category, unsigned teamSet,
                                                 unsigned teamId) const;
    void CalculateEndOfSeasonAwards();
    const EndOfSeasonAward* GetEndOfSeasonAwards(int type) const;

    // ---- game management
    TeamRecordStats* GetGameManagementStat(unsigned team);
    const TeamRecordStats* GetGameManagementStatsBegin() const { return m_GameManagementStats.data(); }
    const TeamRecordStats* GetGameManagementStatsEnd() const {
        return m_GameManagementStats.data() + m_NumGameManagementStats;
    }
    int GetNumGameManagementStats() const { return m_NumGameManagementStats; }
    void AddMatchResultToGameManagementStats(unsigned team, int goalsFor, int goalsAgainst, int result,
                                             unsigned yellowCards, unsigned sendingsOff);
    void AddTrophyToGameManagementStats(unsigned team);
    // The users managing a team in the current match: -1 for a team that is
    // not human; the user of pad 0 for a human team not in the match; else
    // those of the pads on its side. GetTeamUser counts from 1 (-1 none).
    int GetNumTeamUsers(unsigned team) const;
    int GetTeamUser(unsigned team, int n) const;
    // The team's entry in the n-th user's (or the main user's) totals,
    // made when missing; null without such a user.
    TeamRecordStats* GetUserGameManagementStat(unsigned team, int n);
    TeamRecordStats* GetMainUserGameManagementStat(unsigned team);
    // A trophy won: into the records of the team's users (not when every
    // match of a competition with a human team was simulated) and its
    // game-management records.
    void RecordTrophyWin(unsigned competition, unsigned team);
    void AddTransferSpending(unsigned team, std::uint64_t fee);
    void AddTransferIncome(unsigned team, std::uint64_t fee);

    // ---- injuries and suspensions
    int GetBookingScope(unsigned competition) const;
    SuspensionList GetSuspensionList(unsigned competition) const;
    bool IsPlayerSuspended(short player, int competition) const;
    bool IsPlayerInjured(short player) const;
    const Injury* GetPlayerInjury(int player) const;
    void GetSeparateBookings(unsigned player, int& yellowCards, int& sendingsOff) const;
    int GetNumInjuredPlayers(unsigned team) const;
    int GetNumSuspendedPlayers(unsigned team, unsigned competition) const;
    // 0 when nobody qualifies.
    unsigned GetSoonestReturningPlayer(unsigned team) const;
    unsigned GetShortestSuspendedPlayer(unsigned team, unsigned competition) const;
    int GetPlayerDisciplinaryPoints(unsigned player) const;
    int GetTeamDisciplinaryPoints(unsigned team) const;
    int GetInjuryLimit(unsigned player, bool human) const;
    int DrawInjuryType(int code, unsigned player) const;

    void RemoveInjury(unsigned player);
    void RemoveSuspension(unsigned player, SuspensionList list);
    void AddInjury(unsigned player, int type);
    void AddSuspension(unsigned player, int matchPoints, int bookingScope, bool human, unsigned team = 0xffff);
    void AddPlayerStatusNote(int kind, unsigned player, int value);

    // The after-match steps, in this order.
    void ProcessInjuryReturns(unsigned team);
    void ServeSuspensions(unsigned team, unsigned competition);
    // The notes of the players who took part.
    void UpdateAfterMatch(const std::set<short>& playersWhoPlayed, unsigned competition);
    void ProcessInjuries(PlayerMatchStats* records, int count, unsigned team);
    void ProcessBookings(const PlayerMatchStats* records, int count, unsigned competition, unsigned team);
    // Before a match: frees injured, then suspended players while the team
    // has fewer available than required; true when it still has too few.
    bool EnsureAvailablePlayers(unsigned team, unsigned competition, int available);
    // The team manager's count of available players before a match.
    void ReportAvailablePlayers(short team, int competition, int count) {
        EnsureAvailablePlayers(unsigned(team), unsigned(competition), count);
    }

    int GetNumInjuries() const { return m_NumInjuries; }
    const Injury* GetInjuries() const { return m_Injuries.data(); }
    int GetNumSuspensions(SuspensionList list) const {
        return list == LIST_SEPARATE ? m_NumSeparateSuspensions : m_NumSuspensions;
    }
    const Suspension* GetSuspensions(SuspensionList list) const {
        return list == LIST_SEPARATE ? m_SeparateSuspensions.data() : m_Suspensions.data();
    }
    int GetNumPlayerStatusNotes() const { return m_NumNotes; }
    const PlayerStatusNote* GetPlayerStatusNotes() const { return m_Notes.data(); }

    // ---- achievements and money
    void AddSeasonAchievement(int kind, unsigned competition, unsigned team);
    int GetNumSeasonAchievements() const { return m_NumAchievements; }
    static void SortSeasonAchievements(SeasonAchievement* list, int count);
    const SeasonAchievement* GetSeasonAchievements() const { return m_Achievements.data(); }
    std::uint64_t m_PrizeMoney = 0;
    std::uint64_t m_TransferOutgoings = 0;
    std::uint64_t m_OpeningBalance = 0;

    // The season save's statistics section (career/SeasonSave.cpp): the
    // stores and their counts; reading checks every count against its store
    // and changes nothing when it refuses.
    void WriteSaveData(std::vector<std::uint8_t>& out) const;
    bool ReadSaveData(const std::uint8_t* data, std::size_t size, std::string& error);

private:
    // The squad of a team: its 26 player ids, -1 or 0x7fff for none.
    static void GetSquad(unsigned team, short* out);
    static bool IsHuman(unsigned team);
    void DeclareFit(unsigned team, unsigned player, bool human);
    int ListCount(SuspensionList list) const { return GetNumSuspensions(list); }
    Suspension* FindSuspension(unsigned player, SuspensionList list);
    const Suspension* FindSuspension(unsigned player, SuspensionList list) const;
    BookingCount* FindBooking(unsigned player);
    BookingCount& BookingFor(unsigned player);
    void SortNotes();

    std::array<BasicPlayerMatchStats, kPlayers> m_BasicPlayerMatchStats;
    std::array<PlayerMatchStats, kDetailedRecords> m_PlayerMatchStats;
    int m_NumPlayerMatchStats = 0;
    std::array<TeamLastMatchStats, kLastMatchTeams> m_LastMatchStats;
    int m_NumLastMatchStats = 0;
    std::array<PlayerStatusNote, kNotes> m_Notes;
    int m_NumNotes = 0;
    std::array<Suspension, kSuspensions> m_Suspensions;
    int m_NumSuspensions = 0;
    std::array<Suspension, kSeparateSuspensions> m_SeparateSuspensions;
    int m_NumSeparateSuspensions = 0;
    std::array<Injury, kInjuries> m_Injuries;
    int m_NumInjuries = 0;
    std::array<BookingCount, kSeparateBookings> m_SeparateBookings;
    int m_NumSeparateBookings = 0;
    std::array<TeamRecordStats, kGameManagementStats> m_GameManagementStats;
    int m_NumGameManagementStats = 0;
    EndOfSeasonAward m_EndOfSeasonAwards[kAwardTypes][kAwardSeasons];
    std::array<SeasonAchievement, kAchievements> m_Achievements;
    std::uint8_t m_NumAchievements = 0;
};

extern SeasonStatistics gSeasonStatistics;
